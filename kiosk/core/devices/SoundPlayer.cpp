/*
 * Maps voice prompt numbers to wav file names and plays them. soundFileName picks the name by
 * language from a fixed table, except for the payment request, chosen by the cash machine and
 * Vorla settings, and the menu prompt, chosen by the ticket option. allSoundFileNames lists each
 * distinct name once. SoundPlayer reads its settings at each call, finds the file under "wav/" and
 * starts it, staying silent in debug mode, for unknown prompts or for missing files.
 */
#include "core/devices/SoundPlayer.h"

#include "core/devices/VoicePrompt.h"
#include "core/runtime/Paths.h"

#include <QFileInfo>
#include <QUrl>
#include <map>

namespace {
struct Names
{
    const char *korean;
    const char *english; // nullptr: no English file
};

// Prompts with one file per language; 219 and 220 depend on the settings.
const std::map<int, Names> &promptTable()
{
    // Built once on first use; entries with the same name in both languages need only one file.
    static const std::map<int, Names> table{
        {Voice::InsertCard, {"카드넣기.wav", "insertcard.wav"}},
        {Voice::InsertCardIntoReader, {"카드삽입.wav", "cardinsertreader.wav"}},
        {Voice::CardApproved, {"카드승인완료.wav", "applovalcomplete.WAV"}},
        {Voice::ReadingCard, {"카드읽기.wav", "readcard.wav"}},
        {Voice::CheckingCardPayment, {"카드결재확인.wav", "카드결재확인.wav"}},
        {Voice::CashApproved, {"현금승인완료.wav", "cashapploval.wav"}},
        {Voice::EnterCashReceiptNumber, {"현금영수증번호입력.wav", "cashrinput.wav"}},
        {Voice::InsertCash, {"현금투입.wav", "insertcash.wav"}},
        {Voice::Cancelled, {"취소.wav", "canceled.wav"}},
        {Voice::TakeChange, {"완료.wav", "takechange.WAV"}},
        {Voice::KeepCardInserted, {"신용카드.wav", "insertcardcompletewait.wav"}},
        {Voice::TimeUp, {"시간초과.wav", "timeout.wav"}},
        {Voice::PrintingReceipt, {"발매시작.wav", "startreceipt.wav"}},
        {Voice::ErrorCallStaff, {"오류발생.wav", "errorcallmanager.wav"}},
        {Voice::InsertCardAgain, {"카드다시넣기.wav", "reinsert.wav"}},
        {Voice::SignOnScreen, {"서명.wav", "signscreen.wav"}},
        {Voice::ChooseInstallment, {"할부.wav", "installmonth.wav"}},
        {Voice::EnterPhoneNumber, {"전화번호입력.wav", "phone.wav"}},
        {Voice::ChoosePaymentMethod, {"결제수단.wav", "결제수단.wav"}},
        {Voice::EnterCouponNumber, {"쿠폰번호.wav", "쿠폰번호.wav"}},
        {Voice::EnterCarNumber, {"차량번호4자리.wav", "차량번호4자리.wav"}},
        {Voice::CardReceiptPrinted, {"신용출력완료.wav", "신용출력완료.wav"}},
        {Voice::ReceiptPrinted, {"출력완료.wav", "출력완료.wav"}},
        {Voice::ChooseAndAdd, {"선택담기1.wav", "eSELECT1.wav"}},
        {Voice::PressAdd, {"선택담기2.wav", "eSELECT2.wav"}},
        {Voice::OrderNumberAndCardReceiptPrinted, {"n신용출력완료.wav", "en신용출력완료.wav"}},
        {Voice::OrderNumberPrinted, {"n출력완료.wav", "en출력완료.wav"}},
        {Voice::CheckOrderNumberCardReceipt, {"bn신용출력완료.wav", "ben신용출력완료.wav"}},
        {Voice::CheckOrderNumber, {"bn출력완료.wav", "ben출력완료.wav"}},
        {Voice::Touch, {"BarcodeOK.wav", nullptr}},
        {Voice::NotFound, {"BarcodeFail.wav", nullptr}},
    };
    return table;
}

// Payment request 219 by cash machine and Vorla: [cash][vorla].
// clang-format off
const Names paymentRequest[2][2] = {
    {{"결제요청-카드.wav", "paycard.wav"}, {"결제요청-카드Vorla.wav", "paycardvorla.wav"}},
    {{"결제요청-현금카드.wav", "paycashcredit.wav"}, {"결제요청-현금카드Vorla.wav", "paycashcardvorla.wav"}},
};
// clang-format on
const Names ticketPrompt{"티켓.wav", "ticket.wav"};
const Names menuPrompt{"메뉴.wav", "menu.wav"};

QString pick(const Names &names, int language)
{
    // Language 0 picks the Korean name and 1 the English one; any other language, or a null
    // English name, gives an empty name, which SoundPlay treats as nothing to play.
    const char *name = language == 0 ? names.korean : language == 1 ? names.english : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}
} // namespace

QString soundFileName(int n, const SoundConfig &c)
{
    // Example: with a cash machine and no Vorla, row 1 column 0 gives "결제요청-현금카드.wav" in Korean.
    if (n == Voice::PaymentRequest)
        return pick(paymentRequest[c.useCASH_MACHINE ? 1 : 0][c.useVorla ? 1 : 0], c.CURRENT_LANGUAGE);
    if (n == Voice::ChooseMenu)
        return pick(c.TICKET_OPTION == 1 ? ticketPrompt : menuPrompt, c.CURRENT_LANGUAGE);
    const auto it = promptTable().find(n);
    // A number in no table gives an empty name.
    return it == promptTable().end() ? QString() : pick(it->second, c.CURRENT_LANGUAGE);
}

QStringList allSoundFileNames()
{
    QStringList names;
    auto add = [&names](const Names &n) {
        // Null names are skipped and duplicates dropped, keeping first-seen order: table entries
        // by prompt number, then payment requests, then the ticket and menu prompts.
        for (const char *s : {n.korean, n.english})
            if (s && !names.contains(QString::fromUtf8(s)))
                names << QString::fromUtf8(s);
    };
    for (const auto &[number, n] : promptTable())
        add(n);
    for (const auto &row : paymentRequest)
        for (const Names &n : row)
            add(n);
    add(ticketPrompt);
    add(menuPrompt);
    return names;
}

SoundPlayer::SoundPlayer(SoundConfigSource config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
}

void SoundPlayer::SoundPlay(int n)
{
    const SoundConfig c = m_config();
    // bDebug "1" silences every prompt.
    if (c.bDebug == QLatin1String("1"))
        return;
    const QString name = soundFileName(n, c);
    if (name.isEmpty())
        return;
    // Paths::findFile resolves the relative path; anything that is not an existing regular file
    // ends the call silently.
    const QString file = Paths::findFile(QStringLiteral("wav/") + name);
    if (!QFileInfo(file).isFile())
        return;
    nrWave1.stop(); // a new prompt replaces the one playing
    nrWave1.setSource(QUrl::fromLocalFile(file));
    nrWave1.play();
}
