/*
 * Sets up one part's overlay on its picture: placed over the part, passing touches through,
 * unpainted, flagged as an access control and shown at once; also gives the shared ko/en word
 * pick.
 */
#include "access/TouchPart.h"

#include "access/AccessMode.h"

TouchPart::TouchPart(QWidget *picture, const QRect &part, std::function<QString()> name)
    : QWidget(picture)
    , m_name(std::move(name))
{
    setObjectName(QStringLiteral("touchPart"));
    setGeometry(part);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setProperty("accessControl", true);
    show();
}

QString partWords(const char *korean, const char *english)
{
    return AccessMode::words(korean, english);
}
