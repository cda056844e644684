#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into bench/fuzz/seeds/<target>/.

The seeds are committed; this script says where each came from and makes them again:

    bench/fuzz/make_seeds.py --corpus DIR

DIR holds the description corpus (diz/ and diz-cp437/) of the machine the seeds were
made on; the listing comes from examples/, the archives are made here (HYP and Reduced
ZIP by hand from the published layouts, ARJ by arj) or are small archives of
examples/files, and the member lists are what the installed archivers print for them.
Every seed stays small, so that the fuzzer's input size stays near what it reads.
"""

import argparse
import io
import random
import shutil
import struct
import subprocess
import tempfile
import zipfile
import zlib
from collections import Counter
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SEEDS = ROOT / "bench" / "fuzz" / "seeds"

DESCRIPTION = (
    b"DEMO TOOL 1.0 - converts text files\r\n"
    b"Converts text files between DOS and Unix line ends, DOS and Unix line ends.\r\n"
    b"\r\n"
    b"   Easy to use; easy to use; easy to use.\r\n"
    b"\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb\r\n"
    b"\x90\x90 DLE bytes \x90 stay \x90\x00\x90\r\n"
)


def write(target, name, data):
    folder = SEEDS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


# ---- the BBS's configuration files ---------------------------------------------------

def pcboard_dat(lines, conference_file=b"C:\\PCB\\CNAMES", highest=b"2", max_lines=b"10"):
    out = []
    for n in range(1, lines + 1):
        value = {1: b"*** PCBoard Version 14.5 & 15.0 data file ***", 31: conference_file,
                 108: highest, 198: max_lines}.get(n, str(n).encode())
        out.append(value + b"\r\n")
    return b"".join(out)


CONFERENCES = [
    (b"MAIN BOARD", b"C:\\PCB\\MAIN\\UPL", b"C:\\UPL\\", b"C:\\PCB\\MAIN\\PRV",
     b"C:\\PRV\\", b"C:\\PCB\\MAIN\\DIR.LST"),
    (b"", b"", b"", b"", b"", b""),
    (b"GAMES", b"", b"", b"", b"", b"%PCB%\\GAMES\\DIR.LST"),
]
# Name, UpldDir, PubUpldLoc, PrivDir, PrvUpldLoc, DirNameLoc: offset and size.
CONFERENCE_FIELDS = [(0, 14), (156, 29), (185, 26), (212, 29), (241, 26), (482, 33)]
CONFERENCE_LINES = [1, 15, 16, 18, 19, 31]


def conference_records(conferences, length=548):
    out = bytearray(struct.pack("<H", length))
    for conference in conferences:
        record = bytearray(length)
        for (offset, size), text in zip(CONFERENCE_FIELDS, conference):
            record[offset:offset + min(size, len(text))] = text[:size]
        out += record
    return bytes(out)


def conference_text(conferences):
    out = []
    for conference in conferences:
        lines = [b"0"] * 33
        for line, text in zip(CONFERENCE_LINES, conference):
            lines[line - 1] = text
        out += [line + b"\r\n" for line in lines]
    return b"".join(out)


def dir_list(records):
    out = b""
    for listing, directory, description, sort in records:
        out += (listing.ljust(30) + directory.ljust(30, b"\0") + description.ljust(35) +
                bytes([sort]))
    return out


def pcboard_config_seeds():
    write("pcboard_dat", "pcboard-15.0", pcboard_dat(266))
    write("pcboard_dat", "pcboard-14.0-without-line-198", pcboard_dat(150))
    write("pcboard_dat", "lf-only", pcboard_dat(198).replace(b"\r\n", b"\n"))
    write("pcboard_dat", "missing-line-108", pcboard_dat(100))
    write("conference_records", "three", conference_records(CONFERENCES))
    write("conference_records", "length-600", conference_records(CONFERENCES, 600))
    write("conference_records", "partial-record", conference_records(CONFERENCES)[:-100])
    write("conference_records", "length-547", struct.pack("<H", 547) + bytes(547))
    write("conference_text", "three", conference_text(CONFERENCES))
    write("conference_text", "partial", conference_text(CONFERENCES)[:-20])
    records = [(b"C:\\PCB\\GEN\\DIR1", b"C:\\FILES\\UTIL\\", b"Utilities", 2),
               (b"", b"", b"", 0), (b"A" * 30, b"B" * 30, b"C" * 35, 4)]
    write("dir_list", "three", dir_list(records))
    write("dir_list", "not-whole", dir_list(records)[:-1])
    write("areas_file", "areas", b"# the areas\n/srv/bbs/dir1 /srv/files/one\n"
                                 b"C:\\PCB\\DIR20 D:\\DL20 10 # twenty\r\n\n"
                                 b"  a\tb\t96\n")
    write("areas_file", "bad-limit", b"a b 0\n")


# ---- text ---------------------------------------------------------------------------

def text_reader_seeds(corpus):
    # The first byte chooses the repetition (low two bits) and the pieces (the rest).
    listing = (ROOT / "examples" / "DIR20").read_bytes()
    write("text_reader", "listing", b"\x00" + listing)
    write("text_reader", "listing-pieces", b"\x05" + listing[:600])
    write("text_reader", "ver", b"\x00\r\nMS-DOS Version 6.22\r\n\r\n")
    write("text_reader", "ver-4dos", b"\x08\r\n4DOS 5.52  DOS 6.22\r\n")
    write("text_reader", "line-ends",
          b"\x01ONE\r\nTWO\rTHREE\nFOUR\n\rFIVE\r\r\nSIX\x00\r\x00\nSEVEN")
    write("text_reader", "ctrl-z", b"\x02LAST LINE\r\n\x1aNOT READ\r\n")
    # Nine copies: one line of 33,300 characters. 17 copies: 66,300 bytes of lines.
    write("text_reader", "long-line", b"\x02" + b"X" * 3699 + b"\x00")
    write("text_reader", "buffer-end", b"\x07" + b"LINE OF A LISTING\r\n" * 205)
    write("text_reader", "diz", b"\x00" + (corpus / "diz" / "001.DIZ").read_bytes())
    write("text_reader", "diz-ansi",
          b"\x0d" + (corpus / "diz" / "073.DIZ").read_bytes()[:1500])


def dir_line_seeds():
    write("dir_line", "plain",
          b" Volume in drive D is FILES\r\n"
          b" Directory of D:\\DL20\r\n\r\n"
          b".            <DIR>         01-05-96   1:01p\r\n"
          b"..           <DIR>         01-05-96  11:59a\r\n"
          b"FOO      ZIP       123456  01-05-96  10:15p\r\n"
          b"BAR      ARJ          870  12-31-95  10:15p\r\n"
          b"README                  0  12-31-05   9:05a\r\n"
          b"ABCDEFGH LZH     99999999  07-04-99  12:00a\r\n"
          b"SUB      ZIP <DIR>         01-05-96  10:15p\r\n"
          b"        4 file(s)        214,919 bytes\r\n"
          b"                     12,345,678 bytes free\r\n")
    write("dir_line", "windows95",
          b"FOO      ZIP     1,234,567  01-05-96  10:15p foo.zip\r\n"
          b"HUGE     HYP   123,456,789  12-31-95  10:15p\r\n"
          b"longname arj     1,234,567  12-31-95  10:15p longname.arj\r\n")
    write("dir_line", "4dos",
          b"FOO      ZIP   123456   1-05-96  10:15p\r\n"
          b"OLD      ZIP  <DIR>     1-05-96  10:15p\r\n"
          b"FOO      ZIP   12\r\n")
    write("dir_line", "names",
          b"FOO.ZIP\nFOO .ZIP\nFOO     .ARC\nA.B.ZIP        123456  01-05-96\n"
          b"MY FILE  ZIP       123456  01-05-96  10:15p\nFOO.  ZIP\n"
          b"   pad      zip       123456  01-05-96  10:15p   \n.ZIP\nFOO.ZIPX\n")


def command_line_seeds():
    # Arguments separated by NULs.
    write("command_line", "usage", b"")
    write("command_line", "two", b"DIR20\x00D:\\DL20")
    write("command_line", "all", b"C:\\PCB\\MAIN\\DIR20\x00D:\\DL20\x0010\x00-V")
    write("command_line", "switch-inside", b"dir20\x00/srv/files/dl-video\x00 2.5E1 ")
    write("command_line", "numbers", b"L.LST\x00D\x00&H1F\x00&O17\x00&777\x00-1D3")
    write("command_line", "blanks", b"   \x00LIST\r\x00  A  B  \x0096.5")


def description_seeds(corpus):
    # Two control bytes: the line limit and verbosity; the file and the ESC poll.
    picks = {
        "diz/001.DIZ": b"\x1e\x00",  # 23.5 lines, quiet, FILE_ID.DIZ, no ESC
        "diz/006.DIZ": b"\x9e\x01",  # verbose, DESC.SDI
        "diz/008.DIZ": b"\x0c\x00",
        "diz/014.DIZ": b"\x1e\x00",
        "diz/036.DIZ": b"\x7f\x00",
        "diz/040.DIZ": b"\x1e\x00",
        "diz/058.DIZ": b"\x1e\x00",
        "diz/062.DIZ": b"\x1e\x00",
        "diz/073.DIZ": b"\x9e\x00",
        "diz-cp437/002.DIZ": b"\x02\x00",
        "diz-cp437/007.DIZ": b"\x1e\x40",  # ESC at poll 32
    }
    for path, control in picks.items():
        data = (corpus / path).read_bytes()
        write("description", path.replace("/", "-").lower(), control + data)
    write("description", "controls", b"\x1e\x00\x01\x02\r\n\x1a\x1a\x00TAB\tX\n   \n")
    sauce = b"SAUCE00" + b"Title".ljust(35) + b" " * 62 + b"\x01" + b"\x00" * 23
    write("description", "ansi-sauce",
          b"\x1e\x00\x1b[1;33mDEMO\x1b[0m\x1b[5CTOOL\x1b[C1.0\r\n\x1b[2J\x1b(B"
          b"\x1b[999999999999999999999C!\r\n\x1b[1;3\r\nNEXT\r\n\x1a"
          b"COMNT" + b"A comment line".ljust(64) + sauce)
    write("description", "utf8",
          b"\x1e\x00" + "╔══ DEMO ══╗\n║ Café ½ ║\n╚══════════╝\n".encode("utf-8"))


def shell_line_seeds():
    lines = [
        b"VER >VER.TMP",
        b"IF EXIST VER.TMP *DEL/QYZ VER.TMP >NUL",
        b"DIR D:\\DL20\\ >FILELIST.TMP",
        b"*DIR/E/H/K/M/OA/Z D:\\DL20\\ >FILELIST.TMP",
        b"PKUNZIP -O D:\\DL20\\FOO.ZIP FILE_ID.DIZ DESC.SDI >NUL",
        b"IF EXIST FILE_ID.DIZ ATTRIB -H -R -S FILE_ID.DIZ >NUL",
        b"COPY/Y DIR20.BAK + DIR20.TMP DIR20>NUL",
        b"IF EXIST DIR20.BAK DEL DIR20.BAK>NUL",
        b"ECHO A >> B",
    ]
    for i, line in enumerate(lines):
        write("shell_line", f"line{i:02}", line)


# ---- archives -----------------------------------------------------------------------

def hyp_member(method, name, data, attribute=0x20, original=None, bad_sum=False):
    total = 0
    for byte in data:
        total = (total + byte) & 0xFFFFFFFF
        total = ((total << 1) | (total >> 31)) & 0xFFFFFFFF
    header = b"\x1a" + method + b"\x26" + struct.pack(
        "<IIII", len(data), len(data) if original is None else original, 0x1C2D5A60,
        total ^ (1 if bad_sum else 0))
    return header + bytes([attribute, len(name)]) + name + data


def hyp_seeds():
    write("hyp_reader", "stored",
          hyp_member(b"ST", b"FILE_ID.DIZ", DESCRIPTION) +
          hyp_member(b"ST", b"DESC.SDI", b"Other text\r\n"))
    write("hyp_reader", "folders",
          hyp_member(b"ST", b"DOC", b"", attribute=0x10) +
          hyp_member(b"ST", b"DOC\\FILE_ID.DIZ", DESCRIPTION[:80]) +
          hyp_member(b"ST", b"README.TXT", b"read me\r\n"))
    write("hyp_reader", "compressed",
          hyp_member(b"HP", b"FILE_ID.DIZ", b"\x12\x34\x56\x78" * 8, original=60) +
          hyp_member(b"ST", b"desc.sdi", b"lower case name\r\n"))
    write("hyp_reader", "damaged",
          hyp_member(b"ST", b"FILE_ID.DIZ", b"bad sum\r\n", bad_sum=True) +
          hyp_member(b"ST", b"DESC.SDI", b"grows", original=9))


# Reduce, as PKZIP 0.9 wrote it: bytes with DLE (144) sequences for copies, then each
# byte either literal or an index into the follower set of the byte before it.
INDEX_BITS = [0, 1, 1, 2, 2] + [3] * 4 + [4] * 8 + [5] * 16


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.bits = 0
        self.count = 0

    def put(self, value, count):
        self.bits |= value << self.count
        self.count += count
        while self.count >= 8:
            self.out.append(self.bits & 0xFF)
            self.bits >>= 8
            self.count -= 8

    def done(self):
        if self.count:
            self.out.append(self.bits & 0xFF)
        return bytes(self.out)


def reduce_sequences(data, factor):
    mask = 0xFF >> factor
    farthest = 256 << factor
    longest = mask + 255 + 3
    out = []
    i = 0
    while i < len(data):
        best_length, best_distance = 0, 0
        for distance in range(1, min(i, farthest) + 1):
            length = 0
            while (i + length < len(data) and length < longest and
                   data[i + length] == data[i + length - distance]):
                length += 1
            if length > best_length:
                best_length, best_distance = length, distance
            if best_length == longest:
                break
        high = (best_distance - 1) >> 8
        # A copy of 3 from close by would read as an escaped DLE: it needs 4.
        if best_length >= 4 or (best_length == 3 and high > 0):
            length = best_length - 3
            low = (best_distance - 1) & 0xFF
            if length < mask:
                out += [144, (high << (8 - factor)) | length, low]
            else:
                out += [144, (high << (8 - factor)) | mask, length - mask, low]
            i += best_length
        else:
            out += [144, 0] if data[i] == 144 else [data[i]]
            i += 1
    return out


def reduce_encode(data, factor):
    sequence = reduce_sequences(data, factor)
    followers = {}
    last = 0
    for byte in sequence:
        followers.setdefault(last, Counter())[byte] += 1
        last = byte
    sets = {j: [b for b, n in followers.get(j, Counter()).most_common(32) if n > 1]
            for j in range(256)}
    bits = BitWriter()
    for j in range(255, -1, -1):
        bits.put(len(sets[j]), 6)
        for follower in sets[j]:
            bits.put(follower, 8)
    last = 0
    for byte in sequence:
        members = sets[last]
        if members:
            if byte in members:
                bits.put(0, 1)
                bits.put(members.index(byte), INDEX_BITS[len(members)])
            else:
                bits.put(1, 1)
                bits.put(byte, 8)
        else:
            bits.put(byte, 8)
        last = byte
    return bits.done()


def zip_archive(members):
    """members: (name, method, stored data, original data)."""
    local = bytearray()
    central = bytearray()
    for name, method, stored, original in members:
        crc = zlib.crc32(original)
        fields = struct.pack("<HHHHHIIIHH", 10, 0, method, 0x7A5C, 0x1C2D, crc,
                             len(stored), len(original), len(name), 0)
        central += (b"PK\x01\x02" + struct.pack("<H", 10) + fields +
                    struct.pack("<HHHII", 0, 0, 0, 0x20, len(local)) + name)
        local += b"PK\x03\x04" + fields + name + stored
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(members), len(members),
                                      len(central), len(local), 0)
    return bytes(local + central + end)


def zip_reduce_seeds():
    other = b"Another description\r\n" * 3
    for factor in range(1, 5):
        reduced = reduce_encode(DESCRIPTION, factor)
        members = [(b"FILE_ID.DIZ", 1 + factor, reduced, DESCRIPTION)]
        if factor % 2 == 0:
            members.append((b"DESC.SDI", 1 + factor, reduce_encode(other, factor), other))
        else:
            members.insert(0, (b"DESC.SDI", 0, other, other))
        write("zip_reduce", f"factor{factor}", zip_archive(members))
    runs = b"A" * 300 + b"\x90" * 20 + bytes(range(256))
    write("zip_reduce", "long-copies",
          zip_archive([(b"FILE_ID.DIZ", 5, reduce_encode(runs, 4), runs)]))
    # More than the 64 KiB the reader decodes before it writes.
    many = b"A" * 70000 + b"\r\n"
    write("zip_reduce", "long-output",
          zip_archive([(b"FILE_ID.DIZ", 3, reduce_encode(many, 2), many)]))
    deflater = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated = deflater.compress(DESCRIPTION) + deflater.flush()
    write("zip_reduce", "deflated",
          zip_archive([(b"FILE_ID.DIZ", 8, deflated, DESCRIPTION)]))


def zip_directory_seeds():
    def archive(entries, comment=b""):
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w") as z:
            for name, mode, data in entries:
                info = zipfile.ZipInfo(name, (1996, 1, 5, 22, 15, 0))
                info.create_system = 3
                info.external_attr = mode << 16
                z.writestr(info, data)
            z.comment = comment
        return out.getvalue()
    write("zip_directory", "modes", archive([
        ("FILE_ID.DIZ", 0o010644, b"a FIFO"),
        ("DOC/", 0o040755, b""),
        ("DOC/FILE_ID.DIZ", 0o100644, DESCRIPTION[:60]),
        ("LINK.SDI", 0o120777, b"FILE_ID.DIZ"),
        ("DESC.SDI", 0o100644, b"Other text\r\n"),
    ]))
    # A comment longer than the first 4 KiB read from the back.
    write("zip_directory", "long-comment",
          archive([("FILE_ID.DIZ", 0o100644, b"text")], b"C" * 4200))
    write("zip_directory", "reduced", (SEEDS / "zip_reduce" / "factor2").read_bytes())


def lzh_crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lzh_member(level, name, data, mode=None, method=b"-lh0-"):
    """One member stored under a header of `level`, as LHa for UNIX writes them."""
    # A link's target, after '|', may hold slashes of its own.
    cut = name.rfind("/", 0, name.find("|") if "|" in name else len(name))
    folder, file = name[:cut + 1], name[cut + 1:]
    crc = lzh_crc16(data)
    extended = []
    if level == 2:
        # The header's own CRC comes first; libarchive wants it.
        extended.append(b"\x00\x00\x00")
        extended.append(b"\x01" + file.encode())
    if level >= 1 and folder:
        extended.append(b"\x02" + folder.encode().replace(b"/", b"\xff"))
    if level >= 1 and mode is not None:
        extended.append(b"\x50" + struct.pack("<H", mode))
    chain = b"".join(e + struct.pack("<H", len(extended[i + 1]) + 2 if i + 1 < len(extended)
                                      else 0) for i, e in enumerate(extended))
    first = len(extended[0]) + 2 if extended else 0
    system = b"U" if mode is not None else b"M"
    if level == 2:
        header = (method + struct.pack("<III", len(data), len(data), 0x5F000000) +
                  b"\x20\x02" + struct.pack("<H", crc) + system + struct.pack("<H", first)
                  + chain)
        total = len(header) + 2
        if total & 0xFF == 0:
            total += 1  # a first byte of 0 would end the archive
        whole = bytearray(struct.pack("<H", total) + header.ljust(total - 2, b"\x00"))
        whole[27:29] = struct.pack("<H", lzh_crc16(whole))
        return bytes(whole) + data
    stored = (folder.replace("/", "\\") + file if level == 0 else file).encode()
    packed = len(data) + (len(chain) if level == 1 else 0)
    header = (method + struct.pack("<III", packed, len(data), 0x1C2D5A60) +
              bytes([0x20, level, len(stored)]) + stored + struct.pack("<H", crc))
    if level == 0 and mode is not None:
        header += b"U\x00" + struct.pack("<IHHH", 0x5F000000, mode, 0, 0)
    if level == 1:
        header += system + struct.pack("<H", first)
    return bytes([len(header), sum(header) & 0xFF]) + header + chain + data


def lzh_header_seeds(work):
    for level in range(3):
        run(["lha", f"a{level}", f"level{level}.lzh", "FILE_ID.DIZ", "DOC/DESC.SDI"], work)
        write("lzh_header", f"lha-level{level}", (work / f"level{level}.lzh").read_bytes())
    write("lzh_header", "modes",
          lzh_member(0, "DOC/FILE_ID.DIZ", b"level 0", 0o100644) +
          lzh_member(1, "FILE_ID.DIZ", b"a FIFO", 0o010644) +
          lzh_member(2, "LINK.DIZ|../etc/passwd", b"", 0o120777) +
          lzh_member(2, "DOC", b"", 0o040755, method=b"-lhd-") +
          lzh_member(2, "DOC/DESC.SDI", b"Other text\r\n", 0o100644) + b"\x00")


def libarchive_reader_seeds(work):
    # ZIP as zip writes it (deflated, stored, with data descriptors when it writes to a
    # pipe), and the ZIP and LZH seeds of the header readers.
    run(["zip", "-q", "-r", "deflated.zip", "FILE_ID.DIZ", "DOC", "README.TXT"], work)
    run(["zip", "-q", "-0", "stored.zip", "README.TXT", "FILE_ID.DIZ"], work)
    streamed = subprocess.run(["zip", "-q", "-", "FILE_ID.DIZ", "README.TXT"], cwd=work,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              check=True).stdout
    for name in ["deflated.zip", "stored.zip"]:
        write("libarchive_reader", name.replace(".zip", ""), (work / name).read_bytes())
    write("libarchive_reader", "streamed", streamed)
    for target, name in [("zip_directory", "modes"), ("zip_directory", "long-comment"),
                         ("lzh_header", "modes"), ("lzh_header", "lha-level1"),
                         ("lzh_header", "lha-level2")]:
        write("libarchive_reader", f"{target}-{name}", (SEEDS / target / name).read_bytes())


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                          check=True).stdout


def make_area(work):
    (work / "FILE_ID.DIZ").write_bytes(DESCRIPTION)
    (work / "DOC").mkdir()
    (work / "DOC" / "DESC.SDI").write_bytes(b"Other text\r\n")
    (work / "README.TXT").write_bytes(b"read me\r\n" * 4)


def arj_seeds(work):
    run(["arj", "a", "-y", "-m0", "stored.arj", "FILE_ID.DIZ"], work)
    run(["arj", "a", "-y", "-m1", "-r", "folders.arj", "FILE_ID.DIZ", "DOC", "README.TXT"],
        work)
    run(["arj", "a", "-y", "-m4", "-gsecret", "garbled.arj", "FILE_ID.DIZ"], work)
    for name in ["stored.arj", "folders.arj", "garbled.arj"]:
        write("arj_header", name.replace(".arj", ""), (work / name).read_bytes())
    # The reader decodes methods 1 to 3 and leaves 4 to arj.
    for method in range(1, 5):
        run(["arj", "a", "-y", f"-m{method}", f"method{method}.arj", "FILE_ID.DIZ",
             "DOC/DESC.SDI"], work)
        write("arj_reader", f"method{method}", (work / f"method{method}.arj").read_bytes())
    write("arj_reader", "stored", (work / "stored.arj").read_bytes())
    write("arj_reader", "garbled", (work / "garbled.arj").read_bytes())


def zoo_archive(entries):
    """ZOO 2.10's layout; entries: (short name, data, packed or None, method, type,
    long name, folder, deleted)."""
    tag = 0xFDC4A7DC
    out = bytearray(b"ZOO 2.10 Archive.\x1a".ljust(20, b"\x00"))
    out += struct.pack("<IIi", tag, 42, -42) + b"\x02\x00\x01" + struct.pack("<IH", 0, 0)
    out += b"\x01"
    for name, data, packed, method, kind, long_name, folder, deleted in entries:
        stored = data if packed is None else packed
        start = len(out)
        header = bytearray(struct.pack("<IBBIIIHIIBBBBIH", tag, kind, method, 0, 0,
                                       0x1C2D5A60, lzh_crc16(data), len(data),
                                       len(stored), 1, 0, 1 if deleted else 0, 0, 0, 0))
        header += name.encode().ljust(13, b"\x00")
        if kind == 2:
            variable = bytes([len(long_name) + 1 if long_name else 0,
                              len(folder) + 1 if folder else 0])
            variable += (long_name.encode() + b"\x00" if long_name else b"")
            variable += (folder.encode() + b"\x00" if folder else b"")
            variable += b"\x00\x00\xa4\x81\x40\x00\x00"  # Unix, rw-r--r--
            header += struct.pack("<HBH", len(variable), 0x7F, 0) + variable
        leader = b"@)#(\x00"
        data_at = start + len(header) + len(leader)
        header[10:14] = struct.pack("<I", data_at)
        header[6:10] = struct.pack("<I", data_at + len(stored))
        if kind == 2:
            header[54:56] = struct.pack("<H", lzh_crc16(bytes(header)))
        out += header + leader + stored
    out += struct.pack("<I", tag) + bytes(52)
    return bytes(out)


def zoo_seeds(work):
    # -lh5- data as lha packs it, taken from behind its level 0 header.
    lzh = (work / "level0.lzh").read_bytes()
    header = lzh[0] + 2
    lh5 = lzh[header:header + struct.unpack_from("<I", lzh, 7)[0]]
    assert lzh[2:7] == b"-lh5-"
    write("zoo_reader", "stored", (ROOT / "tests" / "fixtures" / "archives" /
                                   "STORED.ZOO").read_bytes())
    write("zoo_reader", "entries", zoo_archive([
        ("OLD.DIZ", b"deleted", None, 0, 1, "", "", True),
        ("FILE_ID.DIZ", DESCRIPTION, lh5, 2, 2, "", "", False),
        ("DESC.SDI", b"Other text\r\n", None, 0, 2, "desc.sdi", "doc", False),
        ("README.TXT", b"read me", b"\x1f\x9d\x90", 1, 2, "", "", False),
    ]))
    write("zoo_reader", "short", zoo_archive([
        ("DESC.SDI", b"Other text\r\n", None, 0, 1, "", "", False)]))


def arc_seeds(work):
    # The real arc picks the method that packs best ("s" stores, "q" squashes instead
    # of crunching): text crunches, noise with runs packs, few symbols squeeze.
    rng = random.Random(7)
    symbols = bytes(rng.choice(b"ACGT") for _ in range(1200))
    runs = b"".join(bytes([rng.randrange(256)]) * rng.randrange(4, 40) +
                    bytes(rng.randrange(256) for _ in range(rng.randrange(1, 6)))
                    for _ in range(40))
    for name, data, options in [("stored", DESCRIPTION, "as"),
                                ("crunched", DESCRIPTION, "a"),
                                ("squashed", DESCRIPTION, "aq"),
                                ("squeezed", symbols, "a"),
                                ("packed", runs, "a")]:
        folder = work / f"arc-{name}"
        folder.mkdir()
        (folder / "file_id.diz").write_bytes(data)
        (folder / "desc.sdi").write_bytes(b"Other text\r\n")
        run(["arc", options, "made.arc", "file_id.diz", "desc.sdi"], folder)
        write("arc_reader", name, (folder / "made.arc").read_bytes())


def member_list_seeds(work):
    run(["zip", "-q", "-r", "area.zip", "FILE_ID.DIZ", "DOC", "README.TXT"], work)
    lists = {
        "unzip-z1": ["unzip", "-Z1", "area.zip"],
        "7zz-zip": ["7zz", "l", "-slt", "area.zip"],
        "7zz-arj": ["7zz", "l", "-slt", "folders.arj"],
        "lsar-zip": ["lsar", "-l", "area.zip"],
        "lsar-arj": ["lsar", "-l", "folders.arj"],
        "arj-v": ["arj", "v", "folders.arj"],
        "lhasa-l": ["lhasa", "l", str(ROOT / "examples" / "files" / "UTILS.LZH")],
        "arc-l": ["arc", "l", str(ROOT / "examples" / "files" / "OLDIE.ARC")],
    }
    for name, args in lists.items():
        write("member_list", name, run(args, work))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", type=Path, required=True,
                        help="the folder that holds diz/ and diz-cp437/")
    corpus = parser.parse_args().corpus
    shutil.rmtree(SEEDS, ignore_errors=True)
    text_reader_seeds(corpus)
    dir_line_seeds()
    command_line_seeds()
    description_seeds(corpus)
    shell_line_seeds()
    pcboard_config_seeds()
    hyp_seeds()
    zip_reduce_seeds()
    zip_directory_seeds()
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        make_area(work)
        arj_seeds(work)
        member_list_seeds(work)
        lzh_header_seeds(work)
        zoo_seeds(work)
        arc_seeds(work)
        libarchive_reader_seeds(work)


if __name__ == "__main__":
    main()
