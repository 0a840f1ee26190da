#!/usr/bin/env python3
"""Writes the expected meal-ticket bytes, laid out by hand from the meal-ticket tables (header,
order lines, item line, footer, prepaid ticket). It shares nothing with the kiosk's own
builder; run it from this folder when a table changes.

The fixture (TicketTest.cpp): clock 2026-12-14 12:34:56, order 42, POS 1, store name
"한식당", telephone "02-123-4567", no address; default sizes: KitFont 0x11, item lines and
title in large print, one top feed, five bottom feeds, full cut."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
from escpos_golden import CRLF, CUT_FULL, CUT_PARTIAL, ESC, GS, INIT, LF, MARK, SEP, centre, k, size  # noqa: E402,F401

CUT = CUT_FULL


def amount(value, width):
    return f"{value:,}".encode().rjust(width)


TITLE = k("<주방주문서>")
# KitFont 0x11 is double width: titles centre as bold, order lines in 11 and 10 columns.
ORDER_LINES = (b"2026-12-14".ljust(11) + b"000042".rjust(10) + CRLF
               + b"12:34:56".ljust(11) + b"P1".rjust(10) + CRLF)


def header(order_lines=False):
    h = INIT + LF + size(0x10) + size(0x11) + centre(TITLE, True) + CRLF
    if order_lines:
        h += size(0x00) + ORDER_LINES      # font 8 is off
    return h + size(0x00) + LF


def footer(pay=b""):
    store = [b"", b"", k("02-123-4567"), k("한식당")]   # address 1, address 2, telephone, name
    f = size(0x00) + LF + pay
    for text in store:
        f += size(0x00) + centre(text, True) + CRLF  # font 10 off, telephone size off
    return f + size(0x00) + (size(0x00) + LF) * 5 + CUT


ITEM = size(0x11)
golden = {}

# KitPrtOpt 0, amounts on, order lines under the title, cash: one ticket per line with its
# quantity and its own amount (name column 42 / 2 - 3 - 9 = 9), "원" after the amount; in
# double width that line would take 2 x 23 = 46 columns, past the paper's 44, so the name
# gives up one column to the unit (8).
# Kimchi stew stands on two lines (2 and 1); each line shows its own amount.
CASH = k("결제 : 현금") + CRLF
H0, F0 = header(True), footer(CASH)
golden["ticket_opt0.bin"] = b"".join(
    H0 + ITEM + name + b" " * (8 - len(name)) + qty + amount(value, 9) + k("원") + LF + F0
    for name, qty, value in [(k("김치찌개"), b"  2", 14000), (k("라면"), b"  1", 4500),
                             (b"Cola", b"  3", 6000), (k("김치찌개"), b"  1", 7000)])

# KitPrtOpt 1, amounts on, card payment: one ticket per line showing its quantity and the
# unit price.
CARD = k("결제 : 신용(비씨카드)") + CRLF
H1, F1 = header(), footer(CARD)
golden["ticket_opt1.bin"] = (H1 + ITEM + k("김치찌개") + b" " + b"  2" + amount(7000, 9) + LF + F1
                             + H1 + ITEM + b"Cola" + b" " * 5 + b"  3" + amount(2000, 9) + LF + F1)

# KitPrtOpt 2, no amounts (name column 18), quantity 3: three tickets with a blank quantity
# column; neither cash nor card: no payment line.
H2, F2 = header(), footer()
golden["ticket_opt2.bin"] = (H2 + ITEM + k("라면") + b" " * 14 + b"   " + LF + F2) * 3

# Print count 2 and quantity 3: six tickets with the name alone (the footer's LF ends it).
golden["ticket_print_count.bin"] = (H2 + ITEM + k("김치찌개") + F2) * 6

# Prepaid meal card, 3 meals, issued 2026-12-14 09:05:07; remark on.
DASHES = b"-" * 20
PREPAID = (INIT + LF + size(0x11) + DASHES + CRLF + centre(k("< 식  권 >"), True) + CRLF + DASHES + CRLF
           + size(0x00) + LF
           + k(" 계약 회사명 : 한빛상사") + CRLF + b" " + CRLF
           + k(" 발 행 일 자 : ") + b"20261214" + CRLF + b" " + CRLF
           + k(" 발 행 시 간 : ") + b"090507" + CRLF + b" " + CRLF
           + size(0x11) + DASHES + CRLF + size(0x00)
           + size(0x00) + k(" 맛있게 드세요") + CRLF
           + size(0x00) + (b" " + CRLF) * 5 + CUT)
golden["ticket_prepaid.bin"] = PREPAID * 3

for name, data in golden.items():
    with open(name, "wb") as f:
        f.write(data)
