#!/usr/bin/env python3
"""Expected ticket texts of the sale reprints, typed from the ticket layouts (header,
item line, footer) of the kitchen cancel ticket, the order-ticket reprint and the
meal-ticket reprint. Run in this folder to rewrite the .bin files (CP949)."""

INIT, LF, CRLF = '\x1b@', '\n', '\r\n'
NORMAL, WIDE, BIG = '\x1d!\x00', '\x1d!\x10', '\x1d!\x11'
SEP = WIDE + '-' * 21
NOW = '2024/06/30 10:15:07'


def write(name, text):
    with open(name, 'wb') as f:
        f.write(text.encode('cp949'))


# Cancel ticket of printer 3: amounts and POS line on, one remark; name column
# 42 / 2 - 3 - 9 = 9 characters. ";" in a name goes full-width.
write('cancel_ticket_printer3.bin',
      INIT + LF + LF
      + BIG + ' ' * 5 + '[취소발행]' + LF
      + NORMAL + '영수번호 : 240630-01-0010' + LF
      + NORMAL + '포스번호 : 1' + LF
      + SEP + LF
      # names in a 9-column field (a Korean character takes two): cut before the character
      # that would not fit, the column kept by a blank
      + BIG + '불고기덮' + ' ' + ' -1' + '   -8,000' + LF
      + BIG + '김치；찌' + ' ' + ' -2' + '  -14,000' + LF
      + SEP + LF
      + '    합 계 ' + '-23,000' + ' ' * 5 + LF
      + NORMAL + '시  간 : ' + NOW + LF
      + SEP + LF
      + NORMAL + ' 조리 중지' + LF
      + LF * 8 + '\x1bi\n')

# Order-ticket reprint: order number in the middle, POS line on, no amounts; name column
# 42 / 2 - 3 = 18 print columns. A partial cut setting still ends with the full cut.
head = (INIT + LF + LF
        + BIG + ' ' * 4 + '재출력 교환권' + LF
        + NORMAL + '영수번호 : 240630-01-0011' + LF
        + NORMAL + 'KIOSK : 1' + LF
        + SEP + CRLF + NORMAL + '주문번호 : 42' + CRLF + SEP + CRLF
        + SEP + LF)
foot = (SEP + LF
        + NORMAL + '시  간 : ' + NOW + LF
        + SEP + LF
        + LF * 8 + '\x1bi\n')
write('order_reprint_printer1.bin',
      head + BIG + '생수' + ' ' * 14 + '  1' + LF + BIG + '물티슈' + ' ' * 12 + '  1' + LF + foot)
write('order_reprint_printer3.bin',
      head + BIG + '불고기덮밥' + ' ' * 8 + '  1' + LF + BIG + '김치;찌개' + ' ' * 9 + '  2' + LF + foot)

# One meal ticket with the print count on (no amounts): the order lines above with the
# listed order number in six digits, no logo, no payment line, the four shop lines sized
# by useOrdPrn10, the listed bill number.
write('meal_reprint_ticket.bin',
      INIT + LF
      + NORMAL + '2024-06-30 ' + '    000042' + CRLF + '10:15:07   ' + '        P1' + CRLF
      + WIDE + BIG + ' ' * 4 + '<주방주문서>' + CRLF + NORMAL + LF
      + BIG + '불고기덮밥'
      + NORMAL + LF
      + BIG + ' ' * 6 + '서울 중구' + CRLF
      + BIG + ' ' * 10 + CRLF
      + BIG + ' ' * 5 + '02-123-4567' + CRLF
      + BIG + ' ' * 6 + '행복식당' + CRLF
      + NORMAL + '영수NO : 240630-01-0012' + CRLF
      + NORMAL
      + (NORMAL + LF) * 5 + '\x1bi\n')
