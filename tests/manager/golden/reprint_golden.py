#!/usr/bin/env python3
"""Expected printer bytes of the sale reprints, typed line by line from the layout rules
(widths, labels, rules). Run in this folder to rewrite the .bin files."""

ESC_AT, GS0, LOGO = '\x1b@', '\x1d!\x00', '\x1cp\x01\x33'
GS1, CUT = '\x1d!\x01', '\x1bi\n'


def job(entries):
    # Entries holding ESC, FS, GS or LF go as they stand; any other gets a LF.
    out = ''
    for e in entries:
        out += e if any(c in e for c in '\x1b\x1c\x1d\n') else e + '\n'
    return out.encode('cp949')


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


# Korean, 40 columns: rule base 20, indent 18; a 1,500-won discount, tax-free rows, cash
# with change, remarks.
ind = ' ' * 18
# one rule width on the whole paper: RecColCnt + 2, as the customer receipt's
short = long_ = '-' * 42
write('reprint_ko40.bin', job([
    ESC_AT, GS0, LOGO,
    '',
    ' ' * 16 + '<영수증>',
    ' 행복식당',
    ' 123-45-67890  홍길동',
    '',                                   # no phone: its own line stays empty
    ' 서울시 중구 1',
    '',
    ' S.No  : 240630-01-0007',
    short,
    ' ' + '상품명' + ' ' * 14 + '수량   단가     금 액',
    short,
    ' ' + 'ABCDEFGHIJKLMNOPQ' + ' ' * 3 + '  1' + ' ' + '  8,000' + ' ' + '    8,000',
    ' ' + '가나다라마바사아자' + ' ' * 2 + '  2' + ' ' + '  4,500' + ' ' + '    9,000',
    ' ' + '생수' + ' ' * 16 + '  1' + ' ' + '  3,000' + ' ' + '    3,000',
    short,
    ind + '과세금액 : ' + '     15,500',
    ind + '부 가 세 : ' + '      1,500',
    ind + '면세금액 : ' + '      3,000',
    ind + '합계금액 : ' + '     20,000',
    ind + '쿠폰할인 : ' + '     -1,500',
    ind + '결제금액 : ' + '     18,500',
    ind + '현    금 : ' + '     18,500',
    ind + '받은금액 : ' + '     20,000',
    ind + '거 스 름 : ' + '      1,500',
    long_,
    ' 현금영수증 : 승인',
    ' 승인번호   : 123456789',
    long_,
    ' 판매일시 : 2024-06-30 10:15:07',
    short,
    ' 감사합니다',
    ' 또 오세요',
    ' ',
    CUT,
]))

# Korean, 41 columns: rule base 21, indent 19; a Vorla cancellation, no tax lines, the
# phone on the business-number line, remarks only from r_Bigo5 on (none printed), unit
# prices off.
ind = ' ' * 19
short = long_ = '-' * 43
write('reprint_ko41_vorla_cancel.bin', job([
    ESC_AT, GS0, GS1, ' Vorla', GS0,
    ' ' * 16 + '<영수증>',
    ' 행복식당',
    ' 123-45-67890  홍길동     T.02-123-4567',
    ' 서울시 중구 1',
    '',
    ' S.No  : 240630-01-0008',
    short,
    ' ' + '상품명' + ' ' * 14 + '수량            금 액',
    short,
    ' ' + '비빔밥' + ' ' * 14 + ' -2' + ' ' * 7 + '  -12,000',
    short,
    ind + '합계금액 : ' + '    -12,000',
    long_,
    ' ' * 16 + 'Vorla취소정보',
    ' Vorla포인트 : -1,000',
    ' 신 용 카 드 : -11,000',
    long_,
    ' ' * 10 + '***취소정보(고객용)***',
    ' 승인기관 : 비씨카드',
    ' 카드번호 : 941012******1234',
    ' 할부개월 : 00',
    ' 승인번호 : 30012345',
    ' 취소일시 : 2024-06-30 11:14:59',
    ' 가맹번호 : M0001',
    ' 매 입 사 : 비씨',
    ' 매 입 처 : 행복식당',
    long_,
    ' 판매일시 : 2024-06-30 11:15:00',
    ' ',
    ' ',
    CUT,
]))

# English, 42 columns: rule base 22, indent 20; no shop block; points used with a
# discount, a card paid from the payment list.
ind = ' ' * 20
pts = ' ' * 18
short = long_ = '-' * 44
write('reprint_en42.bin', job([
    ESC_AT, GS0,
    ' ' * 16 + '<RECEIPT>',
    '',
    ' BILL NO : 240630-01-0009',
    short,
    ' ' + 'ITEM' + ' ' * 13 + '  QTY' + '   ' + 'PRICE' + '     ' + 'AMOUNT',
    short,
    ' ' + 'Coffee' + ' ' * 14 + '  3' + ' ' + '  5,000' + ' ' + '   15,000',
    short,
    ind + '     NET : ' + '     13,636',
    ind + '     VAT : ' + '      1,364',
    ind + 'SUBTOTAL : ' + '     15,000',
    ind + 'DISCOUNT : ' + '     -5,000',
    ind + 'ACCEPT   : ' + '     10,000',
    long_,
    # the points block in the customer receipt's words: 12-column labels, so its indent gives
    # way to 18 for an amount line to fit 44 columns; what was paid stands with the totals
    pts + 'T Y P E      : USE',
    pts + 'USE POINT    : ' + '      5,000',
    pts + 'MEMBER NO    : 01012345678',
    pts + 'APPROVAL NO  : P123',
    pts + 'USABLE POINT : ' + '      2,500',
    long_,
    ind + 'ACCEPT   : ' + '     10,000',
    long_,
    ' 구분     : 승인',
    ' 승인금액 : 10,000',
    ' 카드번호 : ****5678',
    long_,
    ' SALE TIME : 2024-06-30 12:00:00',
    CUT,
]))
