#!/usr/bin/env python3
"""Writes the expected kitchen and order ticket bytes, laid out by hand from the ticket
tables (header, item line, item block, footer, food-court lines). It shares nothing with
the kiosk's own builder; run it from this folder when a table changes."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
from escpos_golden import CRLF, CUT_FULL, CUT_PARTIAL, ESC, GS, INIT, LF, MARK, SEP, centre, k, size  # noqa: E402,F401


TIME = b"2026-12-14 12:34:56"


TITLE = k("<주방주문서>")

# Standard layout with the default settings: one top feed, the title in large print centred
# as bold, no order number, no POS or table line; the footer with the time, five CR LF, full cut.
HEADER = INIT + LF + size(0x11) + centre(TITLE, True) + CRLF + SEP + CRLF
FOOTER = SEP + CRLF + size(0x00) + TIME + CRLF + size(0x00) + SEP + CRLF + CRLF * 5 + CUT_FULL

# Item lines in large print (name column 42 / 2 - 3 = 18), quantity right-aligned in 3.
BULGOGI = k("불고기덮밥")        # 10 bytes
KIMCHI = k("김치찌개")          # 8 bytes
line_bulgogi_2 = BULGOGI + b" " * 8 + b"  2" + LF
line_kimchi_1 = KIMCHI + b" " * 10 + b"  1" + LF
takeout_1 = MARK + k("포장") + b"( 1 )" + LF
options = MARK + k("계란 추가") + LF + b" " + k("곱빼기") + size(0x00) + LF

golden = {}

# KitPrtOpt 0: printer 3 gets the bulgogi line (2, one to take out) and the kimchi set line.
golden["kitchen_opt0.bin"] = (HEADER + size(0x11) + line_bulgogi_2 + takeout_1
                              + size(0x11) + line_kimchi_1 + options + FOOTER)

# KitPrtOpt 1 with the amount column, the order number under the title (take-out word as
# caption), POS and table lines, remarks, printer trouble, pager stock and a change voucher.
# Name column 18 - 9 = 9: the bulgogi name is cut before the lead byte at byte 9, and the
# quantity stays in its column.
H1 = (INIT + LF + size(0x11) + centre(TITLE, True) + CRLF
      + size(0x00) + k("포장 : 42") + CRLF
      + size(0x00) + b"KIOSK : 1" + CRLF
      + size(0x11) + k("좌석NO : 7") + CRLF
      + SEP + CRLF)
F1 = (SEP + CRLF
      + b"  TOTAL " + b"17,000      " + CRLF
      + size(0x00) + TIME + CRLF
      + size(0x00) + SEP + CRLF
      + size(0x00) + b" " + k("맛있게；부탁") + CRLF + b" Thanks" + CRLF
      + b"1" + k(" KIOSK BILL PRINTER : 용지없음") + CRLF
      + b"1" + k(" KIOSK 호출벨 잔여갯수부족") + CRLF
      + k("잔액배출교환권") + LF
      + CRLF * 5 + CUT_FULL)
golden["kitchen_opt1.bin"] = (
    H1 + size(0x11) + k("불고기덮") + b" " + b"  2" + b"    16000" + LF + takeout_1 + F1
    + H1 + size(0x11) + KIMCHI + b" " + b"  1" + b"     7000" + LF + options + F1)

# KitPrtOpt 2: quantity 3 with one to take out: three tickets with a blank quantity column and
# no take-out mark, then the take-out ticket.
t2 = HEADER + size(0x11) + BULGOGI + b" " * 8 + b"   " + LF + FOOTER
golden["kitchen_opt2.bin"] = t2 * 3 + HEADER + MARK + k("포장") + BULGOGI + b"(1)" + LF + FOOTER

# KitPrtOpt 3: the per-line ticket once per unit. Normal-size item lines (name column 39),
# title always in 0x11, partial cut.
H3 = INIT + LF + size(0x11) + centre(TITLE, True) + CRLF + SEP + CRLF
F3 = SEP + CRLF + size(0x00) + TIME + CRLF + size(0x00) + SEP + CRLF + CRLF * 5 + CUT_PARTIAL
t3 = H3 + size(0x00) + KIMCHI + b" " * 31 + b"  2" + LF + F3
golden["kitchen_opt3.bin"] = t3 * 2

# Food court.
FC_HEADER = INIT + LF + size(0x11) + centre(TITLE, True) + LF + SEP + LF
FC_FOOTER = SEP + LF + size(0x00) + TIME + LF + SEP + LF + LF * 3 + LF * 5 + CUT_FULL
SHOP = size(0x11) + centre(k("한식당"), True) + LF

# KitPrtOpt 0: under the kitchen-copy title, header, shop line, order line (POS 2, order 7 in
# three places after the whole-order caption), item blocks without options or take-out
# marks, footer; then the group number, all inside the job's text field.
fc0_order = size(0x00) + centre(k("주문번호 : 2007")) + LF + SEP + LF
golden["kitchen_fc_opt0.bin"] = (
    size(0x10) + centre(k("<<주 방 용>>")) + LF
    + FC_HEADER + SHOP + fc0_order
    + size(0x11) + line_bulgogi_2 + size(0x11) + line_kimchi_1
    + FC_FOOTER + b";1;")

# KitPrtOpt 1: one ticket per line, each with its own order number; eat-in word as caption,
# the order line in large print centred as bold; the take-out mark after the item block.
def fc1(order_no, block):
    return (size(0x00) + centre(k("<<주방용>>")) + LF + FC_HEADER + SHOP
            + size(0x11) + centre(k("매장 : ") + order_no, True) + LF + SEP + LF
            + block + FC_FOOTER)


golden["kitchen_fc_opt1.bin"] = (fc1(b"041", size(0x11) + line_bulgogi_2 + takeout_1)
                                 + fc1(b"042", size(0x11) + line_kimchi_1))

# Order ticket, standard layout, KitPrtOpt 0: printer 1's copy (the item without a printer)
# then printer 3's, each with the exchange title where the kitchen title stands.
XH = INIT + LF + size(0x11) + centre(k("<<교 환 권>>"), True) + CRLF + SEP + CRLF
MIJEON = k("미전 상품")
golden["order_printer1.bin"] = XH + size(0x11) + MIJEON + b" " * 9 + b"  1" + LF + FOOTER
golden["order_printer3.bin"] = XH + size(0x11) + line_bulgogi_2 + takeout_1 + FOOTER

# Order ticket, food court, KitPrtOpt 0: the exchange title in double width on top, the
# kitchen's text below it unchanged.
golden["order_fc_opt0.bin"] = (size(0x10) + centre(k("<<교 환 권>>")) + LF
                               + FC_HEADER + SHOP + fc0_order
                               + size(0x11) + line_bulgogi_2 + FC_FOOTER)

# Staff call with the default settings, reason "기타".
golden["caution_default.bin"] = (LF + size(0x11) + b"1" + k(" 키오스크에서 호출") + b"\r"
                                 + k("기타") + b"\r" + TIME + b"\r" + size(0x00) + LF * 5 + CUT_FULL)

for name, data in golden.items():
    with open(name, "wb") as f:
        f.write(data)
