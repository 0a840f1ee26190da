#include "WebFixture.h"

#include "core/web/PictureDownloader.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>

TEST(PictureUrls, Helpers)
{
    EXPECT_EQ(GetURLRoot("http://img.example/a/b.jpg"), "http://img.example/");
    // A URL with no path still gets a trailing slash, so a path joined to the root always has its
    // separator.
    EXPECT_EQ(GetURLRoot("http://img.example"), "http://img.example/");
    EXPECT_EQ(GetBaseURL("http://img.example/a/b.jpg"), "http://img.example/a/");
    // With no host part the whole string is taken as the base folder and a slash is appended.
    EXPECT_EQ(GetBaseURL("nohost"), "nohost/");
    EXPECT_EQ(ExtractURLFileName("http://h/x/p.jpg"), "p.jpg");
    // For a query URL the name is taken from the last query value, here n=a.jpg; the next line
    // shows this holds even when that value has no extension.
    EXPECT_EQ(ExtractURLFileName("http://h/img.asp?id=5&n=a.jpg"), "a.jpg");
    EXPECT_EQ(ExtractURLFileName("http://h/img.asp?id=5"), "5");
    EXPECT_EQ(ExtractURLFileName("plain"), "plain");

    // The one name: the same for a query URL as for its file, and nothing outside the folder.
    EXPECT_EQ(pictureFileName("http://h/img.asp?id=5&n=a.jpg"), "a.jpg");
    // A name of .. or an empty last part gives the empty string, which the step treats as refused
    // (row A6 below stays NULL).
    EXPECT_EQ(pictureFileName("http://h/a/.."), "");
    EXPECT_EQ(pictureFileName("http://h/a/"), "");
    // Backslashes also count as separators, so only the part after the last one is kept.
    EXPECT_EQ(pictureFileName("http://h/a/b\\..\\c.jpg"), "c.jpg");
    // A control character such as a tab makes the whole name refused.
    EXPECT_EQ(pictureFileName(QStringLiteral("http://h/a/b\tc.jpg")), "");
    // Percent escapes are not decoded, so the escaped text stays one literal file name with no
    // separator in it.
    EXPECT_EQ(pictureFileName("http://h/a/%2E%2E%2Fx.jpg"), "%2E%2E%2Fx.jpg");
}

class Pictures : public WebFixture
{
protected:
    void SetUp() override
    {
        WebFixture::SetUp();
        // Any nonzero value enables lookups; LookupRequest shows that 1 sends GB=2, 2 sends GB=1
        // and 0 sends nothing.
        settings.useAutoDown = 1;
        // the server answers every request: no limit may come near a step, however slow the machine
        downloader.limits().timeoutMs = int(kWaitLimit.count());
        // Three redirects are allowed, so a self-redirect is requested four times before the
        // lookup gives up.
        downloader.limits().maxRedirects = 3;
        downloader.downloadTimeoutMs = int(kWaitLimit.count());
    }
    QString url(const char *path) const { return server.baseUrl() + QLatin1String(path); }
    QStringList pictureFiles() const
    {
        // Hidden files are listed too, so a dot-named file left in the folder also counts against
        // the emptiness and equality checks.
        return QDir(PictureDownloader::folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    PictureDownloader downloader{settings};
};

TEST_F(Pictures, RedirectJoinsFolderOfRequestingAddressAndIsBounded)
{
    // The Location begins with a slash, yet the expected result joins it to the requesting URL's
    // folder /shop/pics/, giving /shop/pics/v2/x.png rather than a path from the host root.
    server.answer("/shop/pics/x.jpg", ScriptedAnswer::redirect("/v2/x.png"));
    server.answer("/shop/pics/v2/x.png", ScriptedAnswer::text("PNG"));
    EXPECT_EQ(downloader.GetLocation(url("/shop/pics/x.jpg")), url("/shop/pics/v2/x.png"));
    // The location is found with a HEAD request, and the Referer sent is the server root with a
    // trailing slash.
    EXPECT_EQ(only("/shop/pics/x.jpg").method, "HEAD");
    EXPECT_EQ(only("/shop/pics/x.jpg").header("Referer"), (server.baseUrl() + "/").toUtf8());

    server.answer("/loop.jpg", ScriptedAnswer::redirect(url("/loop.jpg").toUtf8()));
    // Going past the redirect limit gives the empty string, not the last location seen.
    EXPECT_EQ(downloader.GetLocation(url("/loop.jpg")), "");
    EXPECT_EQ(server.received("/loop.jpg").size(), 4);
}

TEST_F(Pictures, OnlyCompleteTransferBecomesThePicture)
{
    ScriptedAnswer cut = ScriptedAnswer::text("JPEGDATA");
    // The header announces 5000 bytes while only 8 are sent, so the transfer is incomplete and no
    // file may be left behind.
    cut.announcedLength = 5000;
    server.answer("/cut.jpg", cut);
    EXPECT_FALSE(downloader.DownLoad_IMG(url("/cut.jpg"), "cut.jpg"));
    EXPECT_TRUE(pictureFiles().isEmpty());

    ScriptedAnswer slow = ScriptedAnswer::text("JPEGDATA");
    slow.delayMs = int(kWaitLimit.count()); // an answer no step of the test waits for
    server.answer("/slow.jpg", slow);
    // A 200 ms download limit ends the wait long before the delayed answer; again no file may
    // appear.
    downloader.downloadTimeoutMs = 200;
    EXPECT_FALSE(downloader.DownLoad_IMG(url("/slow.jpg"), "slow.jpg"));
    EXPECT_TRUE(pictureFiles().isEmpty());

    downloader.downloadTimeoutMs = int(kWaitLimit.count());
    server.answer("/ok.jpg", ScriptedAnswer::text("JPEGDATA"));
    EXPECT_TRUE(downloader.DownLoad_IMG(url("/ok.jpg"), "ok.jpg"));
    EXPECT_EQ(pictureFiles(), QStringList{"ok.jpg"});
    // Pictures are written under GMZ_image in the program folder with the exact bytes received.
    EXPECT_EQ(folder.read("GMZ_image/ok.jpg"), "JPEGDATA");

    // Present: nothing fetched. A name leaving the folder: refused.
    server.clearReceived();
    // A picture already on disk counts as done without a request; the check after the next call
    // proves that the ../ name is also refused before anything is sent.
    EXPECT_TRUE(downloader.DownLoad_IMG(url("/ok.jpg"), "ok.jpg"));
    EXPECT_FALSE(downloader.DownLoad_IMG(url("/ok.jpg"), "../ok.jpg"));
    EXPECT_TRUE(server.received().isEmpty());
}

TEST_F(Pictures, LookupRequest)
{
    // Text precedes the JSON object in this reply, and the IMG value is still found.
    server.answer("/hstock_img_url.asp", ScriptedAnswer::text("ok {\"RESULT\":\"1\",\"IMG\":\"http://h/p/a.jpg\"}"));
    // The & in the stock code must arrive percent-encoded as %26, or it would start a new query
    // parameter.
    EXPECT_EQ(downloader.GetASPIMGname("A&1"), "http://h/p/a.jpg");
    settings.useAutoDown = 2;
    EXPECT_EQ(downloader.GetASPIMGname("B"), "http://h/p/a.jpg");
    settings.useAutoDown = 0;
    // With automatic download off the lookup returns empty and sends no request, which is why only
    // two requests are recorded.
    EXPECT_EQ(downloader.GetASPIMGname("C"), "");
    const auto list = server.received("/hstock_img_url.asp");
    ASSERT_EQ(list.size(), 2);
    // GMZNO comes from the fixture's settings.GMZ.
    EXPECT_EQ(list[0].query, "GMZNO=1234&STOCKCODE=A%261&GB=2");
    EXPECT_EQ(list[1].query, "GMZNO=1234&STOCKCODE=B&GB=1");
    EXPECT_EQ(list[0].header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
}

TEST_F(Pictures, StepRecordsNameWritesSameFileAndIsNotRepeated)
{
    // Six rows, one per case the step handles: download through a redirect, a file already present
    // under a new name, a name recorded and present, a failed lookup, a failed download and a
    // refused name.
    TestDatabase db(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, STOCKNAME2) VALUES ('A1', NULL);"
                                   "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME2) VALUES ('A2', 'old.jpg');"
                                   "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME2) VALUES ('A3', 'same.jpg');"
                                   "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME2) VALUES ('A4', 'keep.jpg');"
                                   "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME2) VALUES ('A5', NULL);"
                                   "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME2) VALUES ('A6', NULL)"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    // new.jpg is on disk but A2 records old.jpg, so the step must record new.jpg without
    // downloading it.
    folder.write("GMZ_image/new.jpg", "NEW");
    folder.write("GMZ_image/same.jpg", "SAME");

    const QString base = server.baseUrl();
    // The reply is built per request from STOCKCODE; A4 falls through to RESULT 0, so its recorded
    // keep.jpg must stay even though no such file exists.
    server.answerWith("/hstock_img_url.asp", [base](const RecordedRequest &r) {
        const QString code = r.queryValue("STOCKCODE");
        QString img;
        if (code == "A1")
            img = base + "/pics/get.asp?id=1&n=a1.jpg"; // redirected, named by its last part
        else if (code == "A2")
            img = base + "/pics/new.jpg"; // already on disk
        else if (code == "A3")
            img = base + "/pics/same.jpg"; // recorded and on disk
        else if (code == "A5")
            img = base + "/pics/broken.jpg"; // download fails
        else if (code == "A6")
            img = base + "/pics/.."; // refused name
        if (img.isEmpty())
            return ScriptedAnswer::text("{\"RESULT\":\"0\"}");
        return ScriptedAnswer::text(("{\"RESULT\":\"1\",\"IMG\":\"" + img + "\"}").toUtf8());
    });
    // The redirect leads to a2-style name a1_v2.png, yet the file is saved as a1.jpg, the name
    // taken from the looked-up URL's query.
    server.answer("/pics/get.asp", ScriptedAnswer::redirect("/store/a1_v2.png"));
    server.answer("/pics/store/a1_v2.png", ScriptedAnswer::text("A1-PICTURE"));
    // A 500 answer makes A5's download fail, so its STOCKNAME2 stays NULL.
    server.answer("/pics/broken.jpg", ScriptedAnswer::text("gone", 500));

    QStringList statuses;
    int advanced = 0, count = -1;
    bool ended = false;
    PictureStepView view;
    // The view gets the row count once, one advance per row, status texts and a final end call.
    view.begin = [&](int n) { count = n; };
    view.advance = [&] { ++advanced; };
    view.status = [&](const QString &s) { statuses << s; };
    view.end = [&] { ended = true; };
    DownLoad_KIOSK_IMG(db.db(), downloader, view);

    // All six rows advance the view, skipped and failed ones included.
    EXPECT_EQ(count, 6);
    EXPECT_EQ(advanced, 6);
    EXPECT_TRUE(ended);
    EXPECT_EQ(db.rows("SELECT STOCKCODE, COALESCE(STOCKNAME2, '-') FROM HSTOCK ORDER BY STOCKCODE"),
              (QStringList{"A1|a1.jpg", "A2|new.jpg", "A3|same.jpg", "A4|keep.jpg", "A5|-", "A6|-"}));
    EXPECT_EQ(folder.read("GMZ_image/a1.jpg"), "A1-PICTURE");
    EXPECT_EQ(folder.read("GMZ_image/new.jpg"), "NEW");
    // No file exists for A5 or A6, and keep.jpg is not created because A4's lookup gave no
    // address.
    EXPECT_EQ(pictureFiles(), (QStringList{"a1.jpg", "new.jpg", "same.jpg"}));
    EXPECT_TRUE(statuses.contains("IMAGE DOWNLOADING-a1.jpg"));
    EXPECT_TRUE(server.received("/pics/new.jpg").isEmpty());
    EXPECT_TRUE(server.received("/pics/same.jpg").isEmpty());
    // The log line keeps the spelling Donwloaded: and names the looked-up URL, not the redirected
    // one.
    EXPECT_TRUE(log().contains("Donwloaded:" + base + "/pics/get.asp?id=1&n=a1.jpg"));

    // Next start: only the lookups and the broken picture go out again.
    server.clearReceived();
    DownLoad_KIOSK_IMG(db.db(), downloader);
    // Every row is looked up again, but A1's file is now on disk, so neither the redirect source
    // nor its target is requested, while the failed A5 is retried once.
    EXPECT_EQ(server.received("/hstock_img_url.asp").size(), 6);
    EXPECT_TRUE(server.received("/pics/get.asp").isEmpty());
    EXPECT_TRUE(server.received("/pics/store/a1_v2.png").isEmpty());
    EXPECT_EQ(server.received("/pics/broken.jpg").size(), 1);
    EXPECT_EQ(db.rows("SELECT STOCKNAME2 FROM HSTOCK WHERE STOCKCODE = 'A1'"), QStringList{"a1.jpg"});
}

TEST_F(Pictures, StepWithServerDownLeavesRowsAlone)
{
    TestDatabase db(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, STOCKNAME2) VALUES ('A1', 'x.jpg')"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    // closedBaseUrl points at a port no one listens on, so each lookup fails; the recorded name
    // stays and the failure is logged under GetASPIMGname.
    settings.WEBSVCURL = closedBaseUrl();
    DownLoad_KIOSK_IMG(db.db(), downloader);
    EXPECT_EQ(db.rows("SELECT STOCKNAME2 FROM HSTOCK"), QStringList{"x.jpg"});
    EXPECT_TRUE(log().contains("GetASPIMGname: "));
}
