/*
 * Keeps the item pictures in the picture folder in step with the maker's web server. For each
 * HSTOCK item, DownLoad_KIOSK_IMG asks GetASPIMGname for the picture URL and derives the one file
 * name with pictureFileName. It skips items whose recorded STOCKNAME2 already names an existing
 * file. Otherwise DownLoad_IMG resolves redirects through GetLocation, which sends HEAD requests,
 * and streams the body through a QSaveFile. STOCKNAME2 is rewritten only after DownLoad_IMG
 * returns true, and every update runs inside one transaction.
 */
#include "core/web/PictureDownloader.h"

#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "core/web/KeyReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include "core/runtime/Cp949.h"
#include "core/store/StoreTransaction.h"

QString GetURLRoot(const QString &url)
{
    QString root = url;
    for (qsizetype i = 1; i < url.size(); ++i) {
        if (url[i] == QLatin1Char('/') && url[i - 1] != QLatin1Char('/') && url[i - 1] != QLatin1Char(':')) {
            root = url.left(i + 1);
            break;
        }
    }
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

QString GetBaseURL(const QString &url)
{
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    QString base = slash < 0 ? url : url.left(slash + 1);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

QString ExtractURLFileName(const QString &url)
{
    qsizetype last = -1;
    for (const QChar sep : {QLatin1Char('&'), QLatin1Char('/'), QLatin1Char('='), QLatin1Char('\\')})
        last = std::max(last, url.lastIndexOf(sep));
    return url.mid(last + 1);
}

QString pictureFileName(const QString &pictureUrl)
{
    const QString name = ExtractURLFileName(pictureUrl.trimmed());
    // Refusing "." and ".." keeps the name from pointing at the folder itself or its parent. The
    // result is used as a file name directly.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 200)
        return {};
    // A single control character, including DEL, refuses the whole name.
    for (const QChar ch : name)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return {};
    return name;
}

PictureDownloader::PictureDownloader(WebServiceSettings &settings)
    : m_s(settings)
    , m_http(web::WebHttpClient::Kind::Maker)
{
}

QString PictureDownloader::folder()
{
    return Paths::PG_PATH() + QStringLiteral("GMZ_image/");
}

// useAutoDown 1 sends GB=2 and 2 sends GB=1. Any other value returns empty without a request.
QString PictureDownloader::GetASPIMGname(const QString &stockCode)
{
    QByteArray gb;
    if (m_s.useAutoDown == 1)
        gb = "&GB=2";
    else if (m_s.useAutoDown == 2)
        gb = "&GB=1";
    else
        return {};
    // Both values are percent-encoded, so neither can add members to the query.
    const QUrl url = web::joinUrl(m_s.WEBSVCURL, "/hstock_img_url.asp?GMZNO=" + web::encodeQueryValue(m_s.GMZ)
                                                     + "&STOCKCODE=" + web::encodeQueryValue(stockCode) + gb);
    SetErrorLog(url.toString());
    const web::HttpResult r = m_http.get(url);
    if (!r.ok()) {
        SetErrorLog(QStringLiteral("GetASPIMGname: ") + r.errorText);
        return {};
    }
    const QString text = cp949::decode(r.body);
    SetErrorLog(text);
    // Only the text after the first "{" is searched for "IMG", or the whole CP949-decoded text
    // when there is no brace.
    const qsizetype brace = text.indexOf(QLatin1Char('{'));
    return GetParameter(brace < 0 ? text : text.mid(brace + 1), QStringLiteral("IMG"));
}

QString PictureDownloader::GetLocation(const QString &url)
{
    QString current = url;
    // Runs maxRedirects + 1 HEAD requests at most, so a chain of exactly maxRedirects redirects
    // still ends on its final address.
    for (int hop = 0; hop <= m_http.limits().maxRedirects; ++hop) {
        // headNoRedirect lets this loop see every Location. The Referer is the root of the address
        // being asked.
        const web::HttpResult r = m_http.headNoRedirect(QUrl(current), {{"Referer", GetURLRoot(current).toUtf8()}});
        if (!r.ok()) {
            SetErrorLog(QStringLiteral("GetLocation: ") + current + QStringLiteral(": ") + r.errorText);
            return {};
        }
        const QString location = QString::fromUtf8(r.header("Location")).trimmed();
        // No Location means this address is the final one.
        if (location.isEmpty())
            return current;
        if (location.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || location.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
            current = location;
        } else {
            // A relative location joins the folder of the requesting address.
            current = GetBaseURL(current) + (location.startsWith(QLatin1Char('/')) ? location.mid(1) : location);
        }
    }
    SetErrorLog(QStringLiteral("GetLocation: more than %1 redirects from ").arg(m_http.limits().maxRedirects) + url);
    return {};
}

bool PictureDownloader::DownLoad_IMG(const QString &url, const QString &fileName)
{
    // fileName must come through pictureFileName unchanged. A name holding a separator or a
    // control character returns false before anything is touched.
    if (fileName.isEmpty() || fileName != pictureFileName(fileName))
        return false;
    const QString target = folder() + fileName;
    // The name must stay inside the picture folder.
    if (QFileInfo(QDir::cleanPath(target)).path() != QDir::cleanPath(folder()))
        return false;
    // An existing file counts as done and no request is made, so a changed picture under the same
    // name is not fetched again.
    if (QFileInfo::exists(target))
        return true;
    QDir().mkpath(folder());
    SetErrorLog(url);

    // Redirects are resolved first, so the transfer itself goes straight to the final address.
    const QString finalUrl = GetLocation(url);
    if (finalUrl.isEmpty())
        return false;
    // QSaveFile writes to a temporary file, and the target appears only at commit. A failed or cut
    // transfer leaves no partial picture.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        SetErrorLog(QStringLiteral("DownLoad_IMG: ") + target + QStringLiteral(": ") + file.errorString());
        return false;
    }
    // The transfer uses its own byte cap and time limit, not the limits() of the lookup and HEAD
    // requests.
    const web::HttpResult r = m_http.download(QUrl(finalUrl), &file, maxPictureBytes, downloadTimeoutMs, progress);
    if (!r.ok()) {
        file.cancelWriting();
        SetErrorLog(QStringLiteral("DownLoad_IMG: ") + finalUrl + QStringLiteral(": ") + r.errorText);
        return false;
    }
    // The commit can still fail (rename), and that failure becomes the result.
    return file.commit();
}

void DownLoad_KIOSK_IMG(QSqlDatabase db, PictureDownloader &downloader, const PictureStepView &view)
{
    // A transaction that fails to begin is only logged; the step still runs.
    StoreTransaction t(db);
    if (!t.began())
        SetErrorLog(QStringLiteral("DownLoad_KIOSK_IMG:start-") + t.errorText());

    struct Item
    {
        QString code;
        QString recorded;
    };
    QList<Item> items;
    {
        // Read everything first: no cursor stays open across the web requests.
        QSqlQuery select(db);
        select.setForwardOnly(true);
        if (select.exec(
                QStringLiteral(" SELECT B.STOCKCODE, B.STOCKNAME2 FROM HSTOCK B  ORDER BY B.STOCKCODE, B.STOCKNAME2 ")))
            while (select.next())
                items.append({select.value(0).toString(), select.value(1).toString()});
        else
            SetErrorLog(QStringLiteral("DownLoad_KIOSK_IMG: ") + select.lastError().text());
    }
    // Prepared once and rebound for each changed item.
    QSqlQuery update(db);
    update.prepare(QStringLiteral(" UPDATE HSTOCK SET STOCKNAME2 = :ST WHERE STOCKCODE = :SC "));

    if (view.begin)
        view.begin(int(items.size()));
    for (const Item &item : items) {
        // advance runs for every item before any skip, so the progress reaches the count given to
        // begin.
        if (view.advance)
            view.advance();
        const QString url = downloader.GetASPIMGname(item.code.trimmed());
        SetErrorLog(url);
        const QString name = pictureFileName(url);
        const QString recorded = item.recorded.trimmed();
        // A matching name whose file was deleted falls through and is downloaded again.
        if (!name.isEmpty() && name == recorded && QFileInfo::exists(PictureDownloader::folder() + name))
            continue;
        if (url.isEmpty() || name.isEmpty())
            continue;
        if (view.status)
            view.status(QStringLiteral("IMAGE DOWNLOADING-") + name);
        // A failed download leaves STOCKNAME2 as it was.
        if (!downloader.DownLoad_IMG(url, name))
            continue;
        SetErrorLog(QStringLiteral("Donwloaded:") + url);
        // Only a changed name is written. The key is the untrimmed code as read, while the lookup
        // used the trimmed one.
        if (name != recorded) {
            update.bindValue(QStringLiteral(":ST"), name);
            update.bindValue(QStringLiteral(":SC"), item.code);
            if (!update.exec())
                SetErrorLog(QStringLiteral("DownLoad_KIOSK_IMG: ") + update.lastError().text());
        }
    }
    // A failed commit is logged, and end is still called.
    if (!t.commit())
        SetErrorLog(QStringLiteral("DownLoad_KIOSK_IMG:end-") + t.errorText());
    if (view.end)
        view.end();
}
