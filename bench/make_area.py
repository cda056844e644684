#!/usr/bin/env python3
"""Makes a benchmark file area: N archives with real descriptions, and a listing.

Each archive A0000001.ZIP ... holds FILE_ID.DIZ (a description from the corpus,
cycled) and one filler member of 10-200 KB, part text, part random bytes. Two mixes:

  zip    every archive a ZIP (deflate); in half of them FILE_ID.DIZ is the last
         member, so that a reader that walks the members in order pays for it
  mixed  60% ZIP, 15% ARJ, 10% LZH, 5% ARC, 5% PAK, 5% ZOO
  tools  the mixed shares, the ARJ archives packed with arj's method 4, which only
         arj reads: an area where an outside archiver still runs (the kill test's;
         korvane reads every archive of the mixed area in its own process)

No Debian package writes ZOO: a ZOO archive here holds the members of an LZH archive
that jlha made (level 0 headers), repacked in ZOO 2.10's layout: -lh5- data as ZOO's
method 2, data jlha stored as ZOO's stored method. PAK archives are made by arc with
the methods PAK shares with ARC.

The listing (PCBoard layout, CR LF) names a seeded half of the archives, some in lower
case, among thousands of other lines: entries of files that are not in the area, their
continuation lines, and section headers.

Everything is drawn from a seeded random generator, so the same parameters give the
same area. A made area is kept under WORK/areas/<key>/ and reused:

  WORK/areas/<key>/files/      the archives
  WORK/areas/<key>/DIR20       the listing as made (copy it before a run changes it)
  WORK/areas/<key>/manifest.json

Usage: make_area.py [--n N] [--mix zip|mixed|tools] [--seed S] [--work DIR] [--jobs J]
Prints the area's directory. Needs zip, arj, jlha (LZH, ZOO) and arc (ARC, PAK) for the
archives.
"""

import argparse
import calendar
import hashlib
import json
import multiprocessing
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

GENERATOR_VERSION = 2
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CORPUS = os.path.normpath(os.path.join(HERE, '..', '..', 'shared', 'corpus',
                                               'diz-cp437'))
if not os.path.isdir(DEFAULT_CORPUS):
    DEFAULT_CORPUS = '/work/shared/corpus/diz-cp437'
DEFAULT_WORK = os.environ.get('KORVANE_BENCH_WORK', '/tmp/korvane-bench')

MIXES = {
    'zip': [('ZIP', 100)],
    'mixed': [('ZIP', 60), ('ARJ', 15), ('LZH', 10), ('ARC', 5), ('PAK', 5), ('ZOO', 5)],
    'tools': [('ZIP', 60), ('ARJ4', 15), ('LZH', 10), ('ARC', 5), ('PAK', 5), ('ZOO', 5)],
}
TOOL_OF = {'ZIP': 'zip', 'ARJ': 'arj', 'ARJ4': 'arj', 'LZH': 'jlha', 'ARC': 'arc',
           'PAK': 'arc', 'ZOO': 'jlha'}
EXTENSION_OF = {'ARJ4': 'ARJ'}  # ARJ packed with method 4; the others are their own
FILLER_NAME = 'CONTENTS.DAT'
DIZ_NAME = 'FILE_ID.DIZ'
LISTING_NAME = 'DIR20'
# Archive dates: 1994-01-01 to 2003-12-31, so that two-digit years wrap past 2000.
DATE_FIRST = calendar.timegm((1994, 1, 1, 0, 0, 0))
DATE_LAST = calendar.timegm((2003, 12, 31, 23, 59, 59))
MEMBER_TIME = calendar.timegm((1996, 2, 7, 12, 0, 0))


# ----------------------------------------------------------------------------
# Descriptions as they turn into listing text (the rules the listing's writer uses)

def description_lines(data, max_lines=24):
    """The listing texts of a description: bytes 32-255 kept, LF ends a line, other
    control bytes dropped; each line cut to 45 bytes and right-trimmed; blank lines
    skipped; at most max_lines lines."""
    keep = bytes(b for b in data if b >= 32 or b == 10)
    out = []
    for raw in keep.split(b'\n'):
        text = raw[:45].rstrip(b' ')
        if not text:
            continue
        if len(out) == max_lines:
            break
        out.append(text)
    return out


def entry_lines(name, size, date, texts):
    """The listing lines (CR LF) of one entry; empty when texts is empty."""
    if not texts:
        return b''
    lines = [name.encode().ljust(13) + str(size).encode().rjust(8) + b'  ' +
             date.encode() + b'  ' + texts[0]]
    lines += [b' ' * 31 + b'| ' + t for t in texts[1:]]
    return b''.join(line + b'\r\n' for line in lines)


def local_date(mtime):
    import time
    t = time.localtime(mtime)
    return '%02d-%02d-%02d' % (t.tm_mon, t.tm_mday, t.tm_year % 100)


# ----------------------------------------------------------------------------
# The plan: which archive is what, decided up front from the seed

def cleaned_by_korvane(data):
    """Whether korvane cleans this description before it reads it: a SAUCE record, ANSI
    escape sequences, or a text saved as UTF-8. The baseline and the floor take a
    description as it is, so such texts would make the programs' entries differ."""
    if b'\x1b' in data or b'SAUCE00' in data:
        return True
    try:
        return any(ord(c) > 127 for c in data.decode('utf-8'))
    except UnicodeDecodeError:
        return False


def load_corpus(corpus):
    names = []
    for f in sorted(os.listdir(corpus)):
        if not f.upper().endswith('.DIZ'):
            continue
        with open(os.path.join(corpus, f), 'rb') as text:
            if not cleaned_by_korvane(text.read()):
                names.append(f)
    if not names:
        sys.exit('make_area: no .DIZ files in %s' % corpus)
    return names


def corpus_digest(corpus, names):
    h = hashlib.sha256()
    for n in names:
        h.update(n.encode() + b'\0')
        with open(os.path.join(corpus, n), 'rb') as f:
            h.update(f.read())
    return h.hexdigest()[:12]


def kinds_for(n, mix, rng):
    """Exact shares of each kind, shuffled; the rounding remainder goes to ZIP."""
    kinds = []
    for kind, share in MIXES[mix][1:]:
        kinds += [kind] * (n * share // 100)
    kinds += ['ZIP'] * (n - len(kinds))
    rng.shuffle(kinds)
    return kinds


def make_plan(n, mix, seed, corpus_names):
    rng = random.Random('plan:%d:%s:%d' % (seed, mix, n))
    kinds = kinds_for(n, mix, rng)
    listed = set(rng.sample(range(n), n // 2))
    zips = [i for i in range(n) if kinds[i] == 'ZIP']
    diz_last = set(rng.sample(zips, len(zips) // 2))
    plan = []
    for i in range(n):
        plan.append({
            'index': i,
            'name': 'A%07d.%s' % (i + 1, EXTENSION_OF.get(kinds[i], kinds[i])),
            'kind': kinds[i],
            'diz': corpus_names[i % len(corpus_names)],
            'diz_last': i in diz_last,
            'listed': i in listed,
        })
    return plan


# ----------------------------------------------------------------------------
# Making the archives (in worker processes)

_text_pool = None


def text_pool(seed, corpus, corpus_names):
    """1 MiB of CR LF text lines made of words from the corpus, the same for one seed."""
    words = set()
    for n in corpus_names:
        with open(os.path.join(corpus, n), 'rb') as f:
            for w in f.read().split():
                if w.isalpha() and w.isascii() and 2 <= len(w) <= 12:
                    words.add(w.lower())
    words = sorted(words) or [b'filler', b'text']
    rng = random.Random('text:%d' % seed)
    out = bytearray()
    line = bytearray()
    while len(out) < (1 << 20):
        w = rng.choice(words)
        if len(line) + len(w) + 1 > 70:
            out += line + b'\r\n'
            line = bytearray()
        line += (b' ' if line else b'') + w
    return bytes(out)


def filler_bytes(rng, pool):
    size = rng.randint(10 * 1024, 200 * 1024)
    text_len = int(size * rng.uniform(0.2, 0.8))
    start = rng.randrange(0, len(pool) - text_len)
    return pool[start:start + text_len] + rng.randbytes(size - text_len)


def archive_command(kind, archive, members):
    if kind == 'ZIP':
        return ['zip', '-q', '-X', '-D', '-6', archive] + members
    if kind == 'ARJ':
        return ['arj', 'a', '-y', archive] + members
    if kind == 'ARJ4':
        return ['arj', 'a', '-y', '-m4', archive] + members
    if kind == 'LZH':
        return ['jlha', 'aq', archive] + members
    if kind in ('ARC', 'PAK'):
        return ['arc', 'a', archive] + members
    if kind == 'ZOO':  # an LZH to repack; see zoo_from_lzh
        return ['jlha', 'a0q', archive[:-4] + '.LZH'] + members
    raise ValueError(kind)


# ----------------------------------------------------------------------------
# ZOO, repacked from an LZH archive

ZOO_TAG = 0xFDC4A7DC
ZOO_LEADER = b'@)#(\0'
ZOO_HEADER_SIZE = 42


def crc16(data, crc=0):
    """The CRC-16 of LZH and ZOO: polynomial 0xA001, from 0."""
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lzh_level0_members(lzh):
    """(name, method, packed data, size, CRC-16) of each member of a level-0 LZH."""
    out = []
    at = 0
    while at < len(lzh) and lzh[at] != 0:
        header_size = lzh[at]
        method = lzh[at + 2:at + 7]
        packed, size = struct.unpack_from('<II', lzh, at + 7)
        if lzh[at + 20] != 0:
            raise RuntimeError('not a level-0 LZH header')
        name_len = lzh[at + 21]
        name = lzh[at + 22:at + 22 + name_len]
        crc, = struct.unpack_from('<H', lzh, at + 22 + name_len)
        data_at = at + 2 + header_size
        out.append((name, method, lzh[data_at:data_at + packed], size, crc))
        at = data_at + packed
    return out


def zoo_from_lzh(lzh):
    """The members of a level-0 LZH in ZOO 2.10's layout: an archive header, then per
    member a directory entry of type 2 (short name only, made on MS-DOS), a leader and
    the data; an empty entry ends the chain."""
    out = bytearray(b'ZOO 2.10 Archive.\x1a'.ljust(20, b'\0'))
    out += struct.pack('<IIiBBBIHB', ZOO_TAG, ZOO_HEADER_SIZE, -ZOO_HEADER_SIZE, 2, 0, 1,
                       0, 0, 1)
    for name, method, packed, size, crc in lzh_level0_members(lzh):
        if method == b'-lh5-':
            # ZOO ends its -lh5- data with an empty block, which LZH leaves out: 16
            # zero bits after the last block, which ends in zero bits to a byte.
            zoo_method, version, packed = 2, (2, 1), packed + b'\0\0'
        elif method == b'-lh0-':
            zoo_method, version = 0, (1, 0)
        else:
            raise RuntimeError('no ZOO method for %r' % method)
        # No long name, no folder, made on MS-DOS, no attributes, no generations.
        variable = struct.pack('<BBH3sBH', 0, 0, 1, bytes(3), 0, 0)
        start = len(out)
        data_at = start + 56 + len(variable) + len(ZOO_LEADER)
        entry = bytearray(struct.pack(
            '<IBBIIHHHIIBBBBIH13sHBH', ZOO_TAG, 2, zoo_method, data_at + len(packed),
            data_at, 0x2047, 0x6000, crc, size, len(packed), version[0], version[1], 0,
            0, 0, 0, name[:12], len(variable), 127, 0))
        entry += variable
        struct.pack_into('<H', entry, 54, crc16(entry))
        out += entry + ZOO_LEADER + packed
    out += struct.pack('<I', ZOO_TAG) + bytes(52)
    return bytes(out)


def make_archives(job):
    """Makes the archives of one chunk; returns [(name, size, mtime)]."""
    global _text_pool
    items, files_dir, seed, corpus, corpus_names = job
    if _text_pool is None:
        _text_pool = text_pool(seed, corpus, corpus_names)
    made = []
    with tempfile.TemporaryDirectory(prefix='members-', dir=files_dir + '.work') as tmp:
        for item in items:
            rng = random.Random('archive:%d:%d' % (seed, item['index']))
            diz = os.path.join(tmp, DIZ_NAME)
            filler = os.path.join(tmp, FILLER_NAME)
            shutil.copyfile(os.path.join(corpus, item['diz']), diz)
            with open(filler, 'wb') as f:
                f.write(filler_bytes(rng, _text_pool))
            for p in (diz, filler):
                os.utime(p, (MEMBER_TIME, MEMBER_TIME))
            members = [FILLER_NAME, DIZ_NAME] if item['diz_last'] else [DIZ_NAME,
                                                                        FILLER_NAME]
            # Made in the private directory: arj keeps its scratch file beside the
            # archive, under a name that parallel runs would share; arc takes short
            # paths only.
            made_here = os.path.join(tmp, item['name'])
            command = archive_command(item['kind'], item['name'], members)
            r = subprocess.run(command, cwd=tmp, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if r.returncode == 0 and item['kind'] == 'ZOO':
                lzh = os.path.join(tmp, command[2])
                with open(lzh, 'rb') as f, open(made_here, 'wb') as out:
                    out.write(zoo_from_lzh(f.read()))
                os.unlink(lzh)
            if r.returncode != 0 or not os.path.isfile(made_here):
                raise RuntimeError('making %s failed (%d): %s' % (
                    item['name'], r.returncode, r.stdout.decode(errors='replace')))
            archive = os.path.join(files_dir, item['name'])
            os.rename(made_here, archive)
            mtime = rng.randint(DATE_FIRST, DATE_LAST)
            os.utime(archive, (mtime, mtime))
            made.append((item['name'], os.path.getsize(archive), mtime))
    return made


# ----------------------------------------------------------------------------
# The listing

HEADER = [
    b'%TOPFILES',
    b'',
    b'                    Utilities and programs for file area 20',
    b'',
    b'Filename       Size      Date    Description of File Contents',
    b'============ ========  ========  =============================================',
]
SECTIONS = [b'Communications', b'Archivers', b'Games', b'Disk utilities',
            b'Programming', b'Text and graphics', b'Networking', b'Miscellaneous']
FOREIGN_EXTS = ['ZIP', 'ARJ', 'LZH', 'EXE', 'TXT', 'ZIP', 'ARC', 'GIF']


def description_of(corpus, name, cache={}):
    if name not in cache:
        with open(os.path.join(corpus, name), 'rb') as f:
            cache[name] = description_lines(f.read())
    return cache[name]


def make_listing(plan, made, seed, corpus, corpus_names, foreign=None):
    """Entries for the listed half (some names in lower case) and for as many files
    that are not in the area (or `foreign` of them), shuffled, with a section header
    now and then."""
    rng = random.Random('listing:%d:%d' % (seed, len(plan)))
    stat = {name: (size, mtime) for name, size, mtime in made}
    blocks = []
    for item in plan:
        if not item['listed']:
            continue
        name = item['name']
        r = rng.random()
        if r < 0.15:
            name = name.lower()
        elif r < 0.2:
            name = name[:9] + name[9:].lower()
        size, mtime = stat[item['name']]
        texts = description_of(corpus, item['diz'])
        blocks.append(entry_lines(name, size, local_date(mtime), texts))
    if foreign is None:
        foreign = max(1000, len(plan) // 2)
    for k in range(foreign):
        name = 'B%06d.%s' % (k + 1, rng.choice(FOREIGN_EXTS))
        texts = description_of(corpus, rng.choice(corpus_names))
        date = '%02d-%02d-%02d' % (rng.randint(1, 12), rng.randint(1, 28),
                                   rng.randint(0, 99))
        blocks.append(entry_lines(name, rng.randint(100, 9999999), date, texts))
    rng.shuffle(blocks)
    out = [b''.join(line + b'\r\n' for line in HEADER)]
    for k, block in enumerate(blocks):
        if k % 60 == 59:
            out.append(b'\r\n' + b'-' * 78 + b'\r\n' + rng.choice(SECTIONS) +
                       b'\r\n' + b'-' * 78 + b'\r\n\r\n')
        out.append(block)
    return b''.join(out)


# ----------------------------------------------------------------------------

def area_key(n, mix, seed, digest):
    # Short, since the area's path goes into command lines of at most 124 characters.
    tag = hashlib.sha256(('%d:%s' % (GENERATOR_VERSION, digest)).encode()).hexdigest()
    return '%s-%d-%d-%s' % (mix, n, seed, tag[:6])


def missing_tools(mix):
    tools = {TOOL_OF[k] for k, _ in MIXES[mix]}
    if 'jlha' in tools:
        tools.add('java')  # jlha is a Java program
    return sorted(t for t in tools if shutil.which(t) is None)


def make_area(n=5000, mix='zip', seed=1, work=DEFAULT_WORK, jobs=None,
              corpus=DEFAULT_CORPUS, log=sys.stderr):
    """Returns the area's directory, making it unless it is already there."""
    if mix not in MIXES:
        raise ValueError('unknown mix %r' % mix)
    corpus_names = load_corpus(corpus)
    key = area_key(n, mix, seed, corpus_digest(corpus, corpus_names))
    areas = os.path.join(os.path.abspath(work), 'areas')
    area = os.path.join(areas, key)
    if os.path.isfile(os.path.join(area, 'manifest.json')):
        return area
    missing = missing_tools(mix)
    if missing:
        raise RuntimeError('make_area: not installed: ' + ', '.join(missing))
    os.makedirs(areas, exist_ok=True)
    building = tempfile.mkdtemp(prefix='.' + key + '.', dir=areas)
    files_dir = os.path.join(building, 'files')
    os.makedirs(files_dir)
    os.makedirs(files_dir + '.work')
    plan = make_plan(n, mix, seed, corpus_names)
    # The processors this process may run on (taskset, a container's cpuset), not all
    # the machine has.
    jobs = jobs or len(os.sched_getaffinity(0)) or 1
    chunk = max(1, min(200, n // (jobs * 4) or 1))
    work_items = [(plan[i:i + chunk], files_dir, seed, corpus, corpus_names)
                  for i in range(0, n, chunk)]
    print('make_area: making %d archives (%s) with %d processes...' % (n, mix, jobs),
          file=log, flush=True)
    made = []
    try:
        with multiprocessing.Pool(jobs) as pool:
            for part in pool.imap_unordered(make_archives, work_items):
                made += part
        shutil.rmtree(files_dir + '.work')
        with open(os.path.join(building, LISTING_NAME), 'wb') as f:
            f.write(make_listing(plan, made, seed, corpus, corpus_names))
        with open(os.path.join(building, 'manifest.json'), 'w') as f:
            json.dump({'n': n, 'mix': mix, 'seed': seed, 'corpus': corpus,
                       'listing': LISTING_NAME, 'archives': plan}, f, indent=0)
        os.chmod(building, 0o755)
        try:
            os.rename(building, area)
        except OSError:
            if not os.path.isfile(os.path.join(area, 'manifest.json')):
                raise
            shutil.rmtree(building)  # another run made the same area meanwhile
    except BaseException:
        shutil.rmtree(building, ignore_errors=True)
        raise
    return area


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--n', type=int, default=5000, help='archives (default 5000)')
    ap.add_argument('--mix', choices=sorted(MIXES), default='zip')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--work', default=DEFAULT_WORK,
                    help='cache directory (default %(default)s)')
    ap.add_argument('--jobs', type=int, default=None, help='processes (default: the processors it may run on)')
    ap.add_argument('--corpus', default=DEFAULT_CORPUS)
    a = ap.parse_args()
    try:
        print(make_area(a.n, a.mix, a.seed, a.work, a.jobs, a.corpus))
    except RuntimeError as e:
        sys.exit(str(e))


if __name__ == '__main__':
    main()
