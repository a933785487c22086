#!/usr/bin/env python3
"""Writes the seed corpora of the harnesses (corpus/<harness>/) from the shapes the tests
use and, given a sample day written by hanarei-sample, from its files. Each seed is laid
out as its harness reads it: text from the front, the harness's small choices from the
end (the order of libFuzzer's FuzzedDataProvider).

    python3 fuzz/make_seeds.py [SAMPLE_DIR]   # SAMPLE_DIR: hanarei-sample --jvlink/--nvlink parent
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def sjis(text):
    return text.encode("cp932")


def escaped(data):
    """A string for ConsumeRandomLengthString: backslashes doubled, ended by a lone one."""
    return data.replace(b"\\", b"\\\\") + b"\\n"


def write(harness, name, data):
    folder = os.path.join(HERE, "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def mask(*numbers):
    return "".join("1" if i + 1 in numbers else "0" for i in range(18))


def bet(tag="VEDEVADE001", date="20240602", course="05", race="11", bet_type=4, method="0",
        m1=mask(3), m2=mask(7), m3=mask(), multi=0, units="00001", extra=()):
    fields = [tag, "20240601", "0000", "10:00", "00", date, course, race, str(bet_type), method,
              m1 + m2 + m3, str(multi), units, "abc*****", "1"] + list(extra)
    return ",".join(fields)


VOTE_LINES = [
    bet(),
    bet(tag="SIRKALOG001", date="2024602", course="44"),
    bet(tag="PELMOLOG001", date="20240601", course="45", bet_type=8, method="4",
        m1=mask(1, 2, 3), m2=mask(1, 2, 3), m3=mask(1, 2, 3)),
    bet(tag="TOLVAWIN5LOG001", date="20240602", bet_type=9, method="0"),
    bet(tag="VEDEVADE001_000012_003", bet_type=6, method="1", multi=1),
    bet(tag="UNKNOWN", date="20240631"),
    bet(bet_type=7, method="2", m1=mask(1), m2=mask(2, 3, 4), m3=mask()),
    bet(units="00010", extra=("1", "100", "1", "1", "1230", "0", "0", "", "")),
]


def seeds_torikomi():
    lines = [sjis(l) for l in VOTE_LINES]
    crlf = b"\r\n"
    logs = [
        crlf.join(lines[:3]) + crlf,
        crlf.join(lines[3:6]) + crlf + b"\x82\xa0\x82" + crlf,  # a cut double-byte character
        crlf.join(lines[6:]) + crlf + b"   " + crlf,
    ]
    # Choices from the end: failAt (1 byte), cut (2 bytes), then each log's name.
    for fail_at in range(4):
        tail = bytes([0, 1, 2]) + (500).to_bytes(2, "little") + bytes([fail_at])
        write("fuzz_torikomi", "votelogs-fail%d" % fail_at, escaped(logs[0]) + escaped(logs[1]) + logs[2] + tail)
    write("fuzz_torikomi", "one-log", logs[0] + bytes([0, 0, 0, 0, 0]))


def seeds_hantei():
    payout_choices = b"\xff" * 400  # three slots of each bet type, nothing scratched
    for i, line in enumerate(VOTE_LINES):
        write("fuzz_hantei", "line%d" % i, escaped(sjis(line)) + payout_choices + b"\x01")
    write("fuzz_hantei", "fields", b"\x10" * 600 + b"\x00")


def seeds_text(sample):
    for i, line in enumerate(VOTE_LINES):
        write("fuzz_text", "commatext%d" % i, sjis(line) + b"\x01")
    write("fuzz_text", "commatext-quoted", sjis('"a b",c,"say ""hi""",,"山田"') + b"\x00" + b",tail" + b"\x01")
    write("fuzz_text", "sjis", sjis("ＩＰＡＴ　投票結果 受付番号：0042 合計 1,200円 ～①髙") + b"\x00")
    ini = ("[WebAddress]\r\nJRA=https://www.example.test/\r\n[Option]\r\nMilestoneCount=3\r\n"
           "; comment\r\nNoEquals\r\n[Option]\r\nDup=1\r\n")
    write("fuzz_text", "ini", sjis(ini) + b"\x01" + sjis("value 一") + b"\x02")
    for kind in ("jv", "nv"):
        path = os.path.join(sample, kind, "link.ini") if sample else ""
        if path and os.path.exists(path):
            with open(path, "rb") as f:
                write("fuzz_text", "sample-%s-link.ini" % kind, f.read() + b"\x02")
    if sample:
        # The first bytes of a few record files of the sample day (CP932 records).
        picked = 0
        for root, _, files in sorted(os.walk(sample)):
            for name in sorted(files):
                if name.endswith(".txt") and picked < 6:
                    with open(os.path.join(root, name), "rb") as f:
                        write("fuzz_text", "sample-record%d" % picked, f.read(2048) + b"\x00")
                    picked += 1


PAGE_HEAD = ('<HTML>\r\n<HEAD>\r\n<META http-equiv="Content-Type" content="text/html; charset=Shift_JIS">\r\n'
             "<TITLE>IPAT</TITLE>\r\n</HEAD>\r\n<BODY>\r\n%s</BODY>\r\n</HTML>\r\n")
CODES = '<SCRIPT type="text/javascript">\r\n<!--\r\nNb[00]="100705B7060000000000000000003";\r\n//-->\r\n</SCRIPT>\r\n'
PAGES = {
    "result": '<DIV class="ttl">IPAT　投票結果</DIV>\r\n<TABLE>\r\n<TR><TD>受付番号：0042</TD></TR>\r\n'
              "<TR><TD>受付時刻：10:15</TD></TR>\r\n</TABLE>\r\n" + CODES +
              "<TABLE><TR><TD>合計 1,200円</TD></TR></TABLE>\r\n"
              "<P>お客様は残り<SPAN class=red>12</SPAN>件、-50,000円まで購入可能です。</P>\r\n",
    "total": '<DIV class="ttl">IPAT　合計金額入力</DIV>\r\n' + CODES +
             '<FORM name="s" method="POST" action="pw_070_i.cgi">\r\n<TABLE>\r\n<TR><TD>合計金額:300円</TD></TR>\r\n'
             '<TR><TH>加入者番号</TH><TD><INPUT type="password" name="i" value=""></TD></TR>\r\n'
             '<TR><TH>合計金額入力</TH><TD><INPUT type="text" name="s" value=""></TD></TR>\r\n</TABLE>\r\n'
             '<INPUT type="hidden" name="uh" value="abc">\r\n</FORM>\r\n',
    "error": '<DIV class="ttl">IPAT　エラー</DIV>\r\n<P>購入限度額を超えています。</P>\r\n',
}


def seeds_bridge():
    for name, body in PAGES.items():
        page = sjis(PAGE_HEAD % body)
        write("fuzz_bridge", "page-" + name, escaped(sjis("件、")) + escaped(sjis("円")) + page + b"\x00")
        write("fuzz_bridge", "document-" + name, escaped(b"text/html; charset=Shift_JIS") + page + b"\x01")
    write("fuzz_bridge", "document-utf8", escaped(b"text/html; charset=utf-8") +
          (PAGE_HEAD % PAGES["total"]).encode("utf-8") + b"\x01")
    write("fuzz_bridge", "converter", b"\x07" * 300 + b"\x03" + b"\x02")
    write("fuzz_bridge", "converter-many", b"\x00" * 200 + b"\x78" + b"\x02")
    write("fuzz_bridge", "win5-converter", b"\x07" * 300 + b"\x03" + b"\x04")
    for i, code in enumerate(["100705B7060000000000000000003", "10005B706800000000000000000003", "1007" + "5B706" + "0" * 14 + "00G3"]):
        write("fuzz_bridge", "votelog-code%d" % i, escaped(code.encode()) + b"\x03")


def sample_records(sample, service):
    """(type, record with CR LF) of each kind in a service's files of the sample day."""
    found = {}
    for root, _, files in sorted(os.walk(os.path.join(sample, service))):
        for name in sorted(files):
            if not name.endswith(".txt"):
                continue
            with open(os.path.join(root, name), "rb") as f:
                for rec in f.read().split(b"\r\n"):
                    kind = rec[:2]
                    if len(rec) > 20 and kind not in found and kind != b"O6":
                        found[kind] = rec + b"\r\n"
    return sorted(found.items())


def seeds_records(sample):
    if not sample:
        return
    for service_index, service in enumerate(("jv", "nv")):
        records = sample_records(sample, service)
        # Records from the front; from the end: the mode (records), then per record its
        # service, stored (not quick) and no action.
        for part in range(0, len(records), 6):
            chunk = records[part:part + 6]
            front = b"".join(escaped(rec) for _, rec in chunk)
            tail = b"".join(bytes([5, 0, service_index]) for _ in chunk)  # action, quick, service
            write("fuzz_records", "sample-%s-%d" % (service, part // 6), front + tail + b"\x00")
        for kind, rec in records:
            if kind == b"HR":
                write("fuzz_records", "payout-file-%s" % service,
                      rec * 2 + rec[:300] + bytes([service_index, 1]))


def tail(*entries):
    """The bytes that FuzzedDataProvider's integer reads take from the end of an input, in
    the order they are read: (byte count, value) each, the first read byte the highest."""
    read = b""
    for count, value in entries:
        read += value.to_bytes(count, "big")
    return read[::-1]


NO_SCRATCH = [(4, 0xFFFFFFFF)] * (18 + 16)  # probabilities 1.0: no horse or frame scratched


def payout_choices(slots_by_type, runners=18):
    """The payout record's choices: runners, then per bet type its slots and refund flag."""
    entries = [(1, runners)]
    for bet_type in range(1, 9):
        slots = slots_by_type.get(bet_type, [])
        entries.append((1, len(slots)))
        for numbers, yen in slots:
            padded = (list(numbers) + [1, 1, 1])[:3]
            entries += [(1, n - 1) for n in padded] + [(4, yen)]
        entries.append((1, 0))
    return entries + NO_SCRATCH


def pending():
    """Inputs of faults whose mends are under way (see FuzzSupport.cpp's pending oracles):
    they fail with HANAREI_FUZZ_STRICT=1 until the mends land, then move to regress/."""
    def hantei(name, line, slots):
        write_pending("fuzz_hantei", name, escaped(sjis(line)) + tail((1, 1), *payout_choices(slots)))
    hantei("stake-minus-5", bet(units="-5"), {4: [((3, 7), 1230)]})
    hantei("single-method-with-multi", bet(bet_type=8, method="0", m1=mask(7), m2=mask(5), m3=mask(3), multi=1),
           {8: [((3, 5, 7), 123450)]})
    # A bet record with "あ" as its bet type (position 10): a code of 28 CP932 bytes.
    write_pending("fuzz_bridge", "bet-type-a-hiragana",
                  b"x" + tail((1, 2), (1, 1), (1, 1), (1, 10), (1, 21), (1, 0)))
    page = sjis(PAGE_HEAD % "<P>残高 -50,000円</P>\r\n")
    write_pending("fuzz_bridge", "balance-minus-50000", escaped(sjis("残高 ")) + escaped(sjis("円")) + page + b"\x00")


def write_pending(harness, name, data):
    folder = os.path.join(HERE, "pending", harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    sample = sys.argv[1] if len(sys.argv) > 1 else ""
    seeds_torikomi()
    seeds_hantei()
    seeds_text(sample)
    seeds_bridge()
    seeds_records(sample)
    pending()


if __name__ == "__main__":
    main()
