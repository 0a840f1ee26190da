#!/usr/bin/env python3
"""Writes the golden request files of the KSNET, JTNet and DAOU tests from the field tables,
independently of the adapters' code. Run from this folder: python3 make_golden.py"""

TERM = "DPT0TEST01"
ID = "01012345678"
POS_SERIAL = "JTKIOSK0001"
TODAY = "20240305"
HHMMSS = "142540"
POSNO = "2"

# kind -> (total, supply, vat, taxFree, service, months/monthDiv, approvalNo, approvalDate, purpose)
KINDS = {
    0: dict(total=60000, supply=54545, vat=5455, free=0, svc=0, months="03"),
    1: dict(total=12000, supply=10409, vat=1091, free=0, svc=500, months="00", no="12345678", date="20240301"),
    2: dict(total=5000, supply=4545, vat=455, free=0, svc=0, purpose="1", id=ID),
    3: dict(total=5000, supply=4000, vat=400, free=600, svc=0, purpose="0", id="", no="87654321", date="20240302"),
}


def l(s, w):
    return s.ljust(w)


def z(n, w):
    return str(n).rjust(w, "0")


def ksnet(kind):
    k = KINDS[kind]
    card = kind < 2
    cancel = kind in (1, 3)
    if card:
        trade_value = k["months"]
    else:
        trade_value = ("1" if cancel else "0") + k["purpose"]
    esign = ("T" if k["total"] > 50000 else "X") if card else "X"
    f = [
        "\x02", "IC" if card else "HK", "01", "0420" if cancel else "0200", "N", TERM, l("", 4), "0" * 12,
        " ", l("", 20), l("", 20), "K" if card else " ", l("1" if card else "2", 16), l("", 16), l("", 40),
        l("", 37) if card else l(k["id"], 37), "\x1c", trade_value, z(k["total"], 12), z(k["svc"], 12),
        z(k["vat"], 12), z(k["supply"], 12), z(k["free"], 12), l("", 2), l("", 16),
        l(k["no"], 12) if cancel else l("", 12), k["date"][2:8] if cancel else l("", 6), l("", 13), l("", 2),
        l("", 30), l("", 4), l("", 20), " ", " ", " ", " ", l("", 30), l("", 60), esign, "\x03", "\r",
    ]
    assert len(f) == 41
    body = "".join(f)
    return (z(len(body), 4) + body).encode("cp949")


def jtnet(kind):
    k = KINDS[kind]
    cancel = kind in (1, 3)
    # TAMT: the amount without VAT and service charge (the tax-free part stays in it).
    tamt = k["total"] - k["vat"] - k["svc"]
    head = {0: "1010", 1: "1050", 2: "5010", 3: "5050"}[kind] + l(TERM, 10) + l(POSNO + HHMMSS, 12) + TODAY[2:] + HHMMSS
    if kind < 2:
        f = [" ", l("", 100), k["months"], z(tamt, 9), z(k["vat"], 9), z(k["svc"], 9), "KRW",
             k["date"][2:8] if cancel else l("", 6), l(k["no"], 12) if cancel else l("", 12), l("", 12), "Y  ",
             l("", 2), l("", 8), z(k["free"], 9), l("", 18), l("", 24), l("", 10), l(POS_SERIAL, 16), l("", 32),
             l("", 128), l("", 64), "Y" if k["total"] > 50000 else "N", "\r"]
        assert len(f) == 23
    else:
        ident = k["id"]
        track = l(z(len(ident) + 1, 2) + ident + "=", 100) if ident else l("", 100)
        f = ["K" if ident else " ", track, z(tamt, 9), z(k["vat"], 9), z(k["svc"], 9), k["purpose"],
             k["date"][2:8] if cancel else l("", 6), l(k["no"], 12) if cancel else l("", 12), "1" if cancel else " ",
             z(k["free"], 9), l("", 10), l("", 16), l("", 32), l("", 128), "\r"]
        assert len(f) == 15
    return (head + "".join(f)).encode("cp949")


def daou(kind):
    k = KINDS[kind]
    cancel = kind in (1, 3)
    common = [l(TERM[:8], 8), "0000", l("4" if k["free"] > 0 else "0", 14)]
    amounts = [l(str(k["total"]), 12), l(str(k["svc"]), 12), l(str(k["vat"]), 12), l(str(k["free"]), 12)]
    if kind < 2:
        f = ["0400" if cancel else "0100", "10"] + common + [k["months"]] + amounts + [
            k["date"][:8] if cancel else TODAY, l(k["no"], 12) if cancel else l("", 12), l("", 42)]
    else:
        month = ("A" if k["purpose"] == "0" else "B") if cancel else str(int(k["purpose"]) + 1)
        f = ["0420" if cancel else "0200", "40"] + common + [l(month, 2)] + amounts + [
            k["date"][:8] if cancel else l("", 8), l(k["no"], 12) if cancel else l("", 12), "1" if cancel else " ",
            "2" if k["id"] else "0", l(k["id"], 30), l("", 42)]
    return "".join(f).encode("cp949")


def daou_card_read(kind):
    return ("K100" + l(TERM, 8) + l(str(KINDS[kind]["total"]), 12) + "1").encode("cp949")


for kind in range(4):
    for name, fn in (("ksnet", ksnet), ("jtnet", jtnet), ("daou", daou)):
        with open(f"{name}_kind{kind}.bin", "wb") as out:
            out.write(fn(kind))
for kind in (0, 1):
    with open(f"daou_read_kind{kind}.bin", "wb") as out:
        out.write(daou_card_read(kind))

assert len(ksnet(0)) == 456 and len(jtnet(0)) == 517 and len(jtnet(2)) == 382
assert len(daou(0)) == 144 and len(daou(2)) == 176
