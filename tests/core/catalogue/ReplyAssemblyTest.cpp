/*
 * Checks that ReplyAssembler joins the reads of a central server reply until its closing marker
 * arrives, and that it stops growing once a byte cap is passed. It also checks how splitReply cuts
 * the joined text into records and flags a refusal. The last test checks the field cutters
 * CutString_i and CutString_s. The first test cuts a CP949 reply at every byte. Some cuts land
 * inside a two-byte Hangul character and some inside the marker, so the text must only be decoded
 * once the reply is whole.
 */
#include "core/runtime/Cp949.h"
#include "core/loader/MasterReply.h"

#include <gtest/gtest.h>

namespace {

// Feeds the bytes cut at every position into two reads.
TEST(ReplyAssembly, MarkerAndHangulSplitAtAnyByteGiveTheSameText)
{
    const QString text = QString::fromUtf8(
        "ApplyOK;RMN;A1;UPDATE HSTOCK SET STOCKNAME = '김밥' WHERE STOCKCODE = 'A1';ApplyOK;RCT;END;");
    const QByteArray bytes = cp949::encode(text);
    // Cuts run from 1 to size-1, so both reads are never empty; the last cut leaves only the final
    // ';' for the second read.
    for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
        ReplyAssembler a;
        const auto first = a.append(bytes.left(cut));
        // Even with every byte but the final ';', the first read stays Collecting, so the marker
        // only counts with its closing ';'.
        EXPECT_EQ(first, ReplyAssembler::State::Collecting) << cut;
        EXPECT_EQ(a.append(bytes.mid(cut)), ReplyAssembler::State::Complete) << cut;
        EXPECT_EQ(a.text(), text) << cut;
        EXPECT_EQ(a.reads(), 2);
    }
}

TEST(ReplyAssembly, MarkerSplitOverManyReads)
{
    ReplyAssembler a;
    // The end marker "ApplyOK;RCT;END;" is spread over the last four reads, and each read is
    // counted.
    for (const char *piece : {"ApplyOK;LOGON;", "ApplyOK;R", "C", "T;E", "ND", ";"})
        a.append(piece);
    EXPECT_EQ(a.state(), ReplyAssembler::State::Complete);
    EXPECT_EQ(a.reads(), 6);
}

TEST(ReplyAssembly, OversizeReplyStopsCollecting)
{
    // With a 16-byte cap, the first read is 14 bytes and still fits; the 16-byte second read
    // brings the total to 30, so the state becomes Oversize and stays there for any later read.
    ReplyAssembler a(16);
    EXPECT_EQ(a.append("ApplyOK;LOGON;"), ReplyAssembler::State::Collecting);
    EXPECT_EQ(a.append("ApplyOK;RCT;END;"), ReplyAssembler::State::Oversize);
    EXPECT_EQ(a.append("x"), ReplyAssembler::State::Oversize);
}

TEST(ReplyAssembly, SplitsRecordsAndRecognisesRefusal)
{
    // Text before the first "ApplyOK;" is dropped, and each record runs from one "ApplyOK;" to the
    // next.
    const MasterReply r = splitReply(QStringLiteral("junk;ApplyOK;LOGON;ApplyOK;RMN;A1;x;ApplyOK;RCT;END;"));
    EXPECT_FALSE(r.refusal);
    EXPECT_EQ(r.records, QStringList({"ApplyOK;LOGON;", "ApplyOK;RMN;A1;x;", "ApplyOK;RCT;END;"}));

    // Only the LOGOFF keyword after ApplyNO marks a refusal; an ApplyNO with any other keyword
    // gives neither a refusal nor records.
    EXPECT_TRUE(splitReply(QStringLiteral("ApplyNO;LOGOFF;RCT;END;")).refusal);
    EXPECT_FALSE(splitReply(QStringLiteral("ApplyNO;OTHER;RCT;END;")).refusal);
    EXPECT_TRUE(splitReply(QStringLiteral("ApplyNO;OTHER;RCT;END;")).records.isEmpty());
}

TEST(ReplyAssembly, CutStringFields)
{
    // Fields count from 1, so field 3 is " 12 ", which is read as 12 with its spaces trimmed;
    // field 8, "tail", has no closing ';', so both cutters give their empty value.
    const QString rec = QStringLiteral("ApplyOK;RCN; 12 ;x;1;HSTOCK;C9;tail");
    EXPECT_EQ(CutString_i(rec, 3), 12);
    EXPECT_EQ(CutString_i(rec, 4), 0); // not a number
    EXPECT_EQ(CutString_i(rec, 8), 0); // no closing ';'
    EXPECT_EQ(CutString_s(rec, 6), QStringLiteral("HSTOCK"));
    EXPECT_EQ(CutString_s(rec, 8), QString());
}

} // namespace
