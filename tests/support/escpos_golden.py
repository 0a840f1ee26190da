"""The receipt printer's control bytes and the small helpers the hand-written expected
printouts share. Only the printer's codes live here; every layout stays in its own script."""

ESC, GS = b"\x1b", b"\x1d"
LF, CRLF = b"\n", b"\r\n"
INIT = ESC + b"@"
CUT_FULL, CUT_PARTIAL = ESC + b"i\n", ESC + b"m\n"


def k(text):
    """A text as the printer takes it (CP949)."""
    return text.encode("cp949")


def size(n):
    """GS ! n: character size."""
    return GS + b"!" + bytes([n])


SEP = size(0x10) + b"-" * 21  # the tickets' fixed separator
MARK = k("└")
assert MARK == b"\xa6\xa6"


def centre(title, bold=False, cols=42):
    """Blanks before a title of `cols` columns; a bold title takes two columns a byte."""
    factor = 2 if bold else 1
    n = int((cols - len(title) * factor) / 2) // factor
    return b" " * n + title if n > 0 else title
