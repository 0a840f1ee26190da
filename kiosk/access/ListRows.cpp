#include "access/ListRows.h"

#include "access/TouchPart.h"

#include <QEvent>
#include <QPointer>
#include <QTreeWidget>

namespace {

// Keeps each row's stop on the row: the rows move whenever the list lays them out again.
class RowKeeper final : public QObject
{
public:
    explicit RowKeeper(QTreeWidget *list)
        : QObject(list)
        , m_list(list)
        , m_viewport(list->viewport())
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QPointer<QTreeWidget> l = list;
            auto *part = new TouchPart(list->viewport(), QRect(), [l, i] {
                QTreeWidgetItem *row = l ? l->topLevelItem(i) : nullptr;
                return row ? row->text(0).simplified() : QString();
            });
            part->setObjectName(QStringLiteral("rowStop%1").arg(i + 1));
            if (i == 0)
                part->setProperty("accessFirst", true); // the list opens on its first choice
            m_parts << part;
        }
        m_viewport->installEventFilter(this);
        follow();
    }

    // The viewport's events also come while the list is being deleted, when it is a QWidget
    // only: the list is asked nothing for those.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if ((e->type() == QEvent::Paint || e->type() == QEvent::Resize || e->type() == QEvent::Show)
            && watched == m_viewport)
            follow();
        return false;
    }

private:
    void follow()
    {
        for (int i = 0; i < m_parts.size(); ++i) {
            if (!m_parts[i])
                continue;
            QTreeWidgetItem *row = m_list->topLevelItem(i);
            const QRect r = row ? m_list->visualItemRect(row) : QRect();
            // the whole row's width: a touch anywhere on it picks it
            const QRect place = r.isValid() ? QRect(0, r.y(), m_list->viewport()->width(), r.height()) : QRect();
            if (m_parts[i]->geometry() != place)
                m_parts[i]->setGeometry(place);
        }
    }

    QTreeWidget *m_list;
    QWidget *m_viewport;
    QList<QPointer<TouchPart>> m_parts;
};

} // namespace

void giveRowsStops(QTreeWidget *list)
{
    if (list)
        new RowKeeper(list);
}
