#!/usr/bin/env python3
"""Writes the expected pre-order kitchen tickets and their exchange copies, laid out by hand
from the ticket tables with the pre-order's own captions. It shares nothing with the kiosk's
builder; run it from this folder when a table changes.

Fixture (tests/preorder/PreorderFixture.h): POS 1, order 31, clock 2024-03-15 12:34:56,
42 columns, large item lines (name column 42 / 2 - 3 = 18), large print 0x11."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
from escpos_golden import CRLF, CUT_FULL, CUT_PARTIAL, ESC, GS, INIT, LF, MARK, SEP, centre, k, size  # noqa: E402,F401

CUT = CUT_FULL


TIME = b"2024-03-15 12:34:56"
LARGE = size(0x11)
NORMAL = size(0x00)

# Title "<주방주문서>" (12 bytes) centred as bold on 42 columns: (42 - 24) / 2 / 2 = 4 blanks.
# The exchange copy swaps the word only, so its blanks stay.
KITCHEN_TITLE = LARGE + b" " * 4 + k("<주방주문서>") + CRLF
EXCHANGE_TITLE = LARGE + b" " * 4 + k("<<교 환 권>>") + CRLF
# An empty title still gets its centring blanks: 42 / 2 / 2 = 10.
EMPTY_TITLE = LARGE + b" " * 10 + CRLF

TIME_LINE = NORMAL + k("시  간 : ") + TIME + CRLF
FOOTER = SEP + CRLF + TIME_LINE + NORMAL + SEP + CRLF + CRLF * 5 + CUT

KIMCHI = k("김치찌개")   # 8 bytes
MANDU = k("만두")        # 4 bytes
SET_A = k("세트A")       # 5 bytes
OPTIONS = k("매운맛 , 치즈(2), ")  # the set line's description as the cart shows it
TAKEOUT_1 = MARK + k("포장") + b"( 1 )" + LF

golden = {}

# 1. Defaults, one ticket per printer. Cart: kimchi stew x2 (one to take out, printer 1),
# ramen (printer "0": nowhere), set A with options (printer 2), dumplings ("미전": printer 1),
# soju (printer 12: nowhere). Options print as chosen, without the mark.
head = INIT + LF + KITCHEN_TITLE + SEP + CRLF
xhead = INIT + LF + EXCHANGE_TITLE + SEP + CRLF
body1 = (LARGE + KIMCHI + b" " * 10 + b"  2" + LF + TAKEOUT_1
         + LARGE + MANDU + b" " * 14 + b"  1" + LF)
body2 = LARGE + SET_A + b" " * 13 + b"  1" + LF + OPTIONS + NORMAL + LF
golden["standard_p1.bin"] = head + body1 + FOOTER
golden["standard_p2.bin"] = head + body2 + FOOTER
golden["standard_x1.bin"] = xhead + body1 + FOOTER
golden["standard_x2.bin"] = xhead + body2 + FOOTER

# 2. No kitchen title, one ticket per unit: kimchi stew x2 with one to take out makes two
# tickets with a blank quantity and the take-out ticket. The exchange copy is this text.
ehead = INIT + LF + EMPTY_TITLE + SEP + CRLF
unit = ehead + LARGE + KIMCHI + b" " * 10 + b"   " + LF + FOOTER
golden["untitled_units_p1.bin"] = unit * 2 + ehead + MARK + k("포장 ") + KIMCHI + b"(1)" + LF + FOOTER

# 3. One ticket per line with every caption on: take-out chosen ("포장") under take-out
# option 2 with the order number, terminal and seat lines, the amount column (name column
# 18 - 9 = 9) and total, the empty bill number, the receipt printer's trouble. A pager
# dispenser low on stock, a change voucher and the English default language change nothing.
def captions_head(title):
    return (INIT + LF + title
            + NORMAL + k("포장 : 31") + CRLF
            + NORMAL + k("기기번호 : 1") + CRLF
            + LARGE + k("좌석NO : 7") + CRLF
            + SEP + CRLF)


# " 합 계 " is 5 characters, right-aligned in 8; 19,000 left-aligned in 12.
captions_foot = (SEP + CRLF
                 + b"   " + k(" 합 계 ") + b"19,000" + b" " * 6 + CRLF
                 + TIME_LINE
                 + NORMAL + k("영수NO : ") + CRLF
                 + NORMAL + SEP + CRLF
                 + b"1" + k("번프린터 : 용지없음") + CRLF
                 + CRLF * 5 + CUT)
line1 = LARGE + KIMCHI + b" " + b"  2" + b"     9000" + LF + TAKEOUT_1
line2 = LARGE + SET_A + b" " * 4 + b"  1" + b"    10000" + LF + MARK + OPTIONS + LF + NORMAL + LF
for p, line in ((1, line1), (2, line2)):
    golden[f"captions_p{p}.bin"] = captions_head(KITCHEN_TITLE) + line + captions_foot
    golden[f"captions_x{p}.bin"] = captions_head(EXCHANGE_TITLE) + line + captions_foot

# 4. Food court, one ticket per shop: set A for shop 2 "한식당", dumplings x2 for shop 5
# "분식집". Shop names (6 bytes) centred as bold: (42 - 12) / 2 / 2 = 7 blanks; the order
# line "주문번호 : 031" (14 bytes, three digits for a rotation of 100) centred: 14 blanks.
# No option text and no take-out mark in this layout. The kitchen's text field starts with
# its own title and ends with the group number; the exchange copy starts with the exchange
# title and ends with the cut.
FC_HEAD = INIT + LF + LARGE + b" " * 4 + k("<주방주문서>") + LF + SEP + LF
FC_FOOT = (SEP + LF + NORMAL + k(" 시  간 : ") + TIME + LF + SEP + LF
           + LF * 3 + LF * 5 + CUT)
ORDER_LINE = NORMAL + b" " * 14 + k("주문번호 : 031") + LF + SEP + LF
for p, shop, item in ((2, "한식당", SET_A + b" " * 13 + b"  1"),
                      (5, "분식집", MANDU + b" " * 14 + b"  2")):
    ticket = (FC_HEAD + LARGE + b" " * 7 + k(shop) + LF + ORDER_LINE
              + LARGE + item + LF + FC_FOOT)
    golden[f"foodcourt_p{p}.bin"] = size(0x10) + b" " * 15 + k("<<주 방 용>>") + LF + ticket + b";1;"
    golden[f"foodcourt_x{p}.bin"] = size(0x10) + b" " * 15 + k("<<교 환 권>>") + LF + ticket

for name, data in golden.items():
    with open(name, "wb") as f:
        f.write(data)
