#pragma once

#include "core/web/WebHttpClient.h"
#include "core/web/WebServiceSettings.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

// Address helpers of the picture download.
QString GetURLRoot(const QString &url);         // scheme and host with a final "/"
QString GetBaseURL(const QString &url);         // up to the last "/", with a final "/"
QString ExtractURLFileName(const QString &url); // text after the last "&", "/", "=" or "\"

// The one name of an item's picture: used for the skip check, the file written and the
// recorded STOCKNAME2, whatever redirects the download follows. Empty when the name is
// refused (empty, "." or "..", control characters, longer than 200 characters).
QString pictureFileName(const QString &pictureUrl);

// Looks the items' pictures up at the maker's web server and downloads them into
// PG_PATH/GMZ_image. Uses a client of its own (Maker kind).
class PictureDownloader
{
public:
    explicit PictureDownloader(WebServiceSettings &settings);

    web::HttpLimits &limits() { return m_http.limits(); } // lookup and HEAD requests
    int downloadTimeoutMs = 120000;                       // one picture transfer
    qint64 maxPictureBytes = 20 * 1024 * 1024;
    std::function<void(qint64, qint64)> progress; // during a transfer

    static QString folder(); // PG_PATH + "GMZ_image/"

    // The picture URL of an item ("IMG" of the lookup reply), empty when none.
    QString GetASPIMGname(const QString &stockCode);
    // The URL that the redirects of url lead to (at most limits().maxRedirects);
    // empty when a HEAD request fails or the redirects do not end.
    QString GetLocation(const QString &url);
    // True when GMZ_image/fileName exists or the download succeeded. Only a complete
    // transfer becomes the file.
    bool DownLoad_IMG(const QString &url, const QString &fileName);

private:
    WebServiceSettings &m_s;
    web::WebHttpClient m_http;
};

// What the loader shows during the picture step.
struct PictureStepView
{
    std::function<void(int itemCount)> begin;
    std::function<void()> advance;
    std::function<void(const QString &)> status;
    std::function<void()> end;
};

// The picture step at the end of the master-data loader: brings the pictures of every
// HSTOCK item up to date and records their file names in STOCKNAME2. Not for barcode list
// mode (the caller decides). Database values are bound; one transaction covers the updates.
void DownLoad_KIOSK_IMG(QSqlDatabase db, PictureDownloader &downloader, const PictureStepView &view = {});
