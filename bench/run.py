#!/usr/bin/env python3
"""Measures KORVANE against a shell-script baseline, a libarchive floor and the limit.

  bench/run.sh            full run (N = 5000, both mixes; cost per archive at
                          N = 1000, 5000, 20000, 100000); prints Markdown tables
  bench/run.sh --smoke    N = 50, one run each, checks the outputs (a few seconds)

It also measures korvane's peak memory with a large listing (--listing-names lines,
2,000,000 by default) over an empty file area: the index of the names it carries.

Three programs do the same job on the same file area, one after the other, in the same
current directory (which holds --clutter unrelated files):

  korvane   KORVANE itself, console to a file, no COMSPEC (its built-in command layer)
  baseline  bench/baseline.sh, the shell script a sysop would write for the job
  floor     bench_floor, libarchive reading each FILE_ID.DIZ and nothing else
            (ZIP and LZH only, so it runs on the ZIP-only area alone)

Before every run the listing is put back as made and its backup removed. After it,
the entries each program added must equal, byte for byte, the entries this script
derives from the generator's manifest; any difference fails the run (exit status 1).
Times are wall and CPU (user + system, the program and all its children) seconds and
peak resident memory (of the largest process, as /usr/bin/time gives it), medians of
--runs runs of the baseline and --fast-runs runs of korvane and the floor (after one
that is not counted). Archives are the ones each program imports: those the listing
does not name, half of N.
"""

import argparse
import hashlib
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)
import make_area  # noqa: E402

BASELINE = os.path.join(HERE, 'baseline.sh')
LISTING = make_area.LISTING_NAME
# The longest command line KORVANE composes around the area's path:
# "PKUNPAK -R " + DISKDIR + "A0000001.ARC" + " FILE_ID.DIZ DESC.SDI >NUL".
COMMAND_LIMIT = 124
COMMAND_OVERHEAD = len('PKUNPAK -R ') + len('A0000001.ARC') + len(' FILE_ID.DIZ DESC.SDI >NUL')
EXTRACTORS = {'zip': ['unzip'], 'mixed': ['unzip', 'arj', 'lhasa', 'nomarch', 'unar']}
EXTRACTORS['tools'] = EXTRACTORS['mixed']
TIME = '/usr/bin/time' if os.access('/usr/bin/time', os.X_OK) else None
STRACE = shutil.which('strace')
TASKSET = shutil.which('taskset')
PINNED = ('korvane@1', 'limit@1')  # the same programs, pinned to one core
PROGRAMS = ('korvane', 'baseline', 'floor', 'limit') + PINNED
DEFAULT_LIMIT_SOURCE = os.path.normpath(os.path.join(REPO, '..', 'shared', 'perf',
                                                     'limit.cc'))
if not os.path.exists(DEFAULT_LIMIT_SOURCE):
    DEFAULT_LIMIT_SOURCE = '/work/shared/perf/limit.cc'
MIX_TITLE = {'zip': 'ZIP only', 'mixed': 'Mixed', 'tools': 'Mixed, ARJ method 4'}


class BenchError(Exception):
    pass


# ----------------------------------------------------------------------------
# Expected entries, from the manifest and the files on disk

def listing_name(line):
    field = line[:13].upper().rstrip(b' ')
    if not field or field[:1] == b'%' or b'\\' in field or b'|' in field:
        return None
    return field.decode('latin-1')


def expected_entries(area, listing=None):
    """The entries korvane appends to the area's listing (or to `listing`, another
    listing of the same area), and how many archives it imports."""
    with open(os.path.join(area, 'manifest.json')) as f:
        manifest = json.load(f)
    with open(listing or os.path.join(area, manifest['listing']), 'rb') as f:
        listing = f.read()
    listed = {listing_name(line) for line in listing.split(b'\r\n')}
    out = []
    todo = 0
    for item in sorted(manifest['archives'], key=lambda a: a['name'].upper()):
        if (item['name'].upper() in listed) != item['listed']:
            raise BenchError('listing of %s disagrees with its manifest on %s' %
                             (area, item['name']))
        if item['listed']:
            continue
        todo += 1
        st = os.stat(os.path.join(area, 'files', item['name']))
        with open(os.path.join(manifest['corpus'], item['diz']), 'rb') as f:
            texts = make_area.description_lines(f.read())
        out.append(make_area.entry_lines(item['name'].upper(), st.st_size,
                                         make_area.local_date(st.st_mtime), texts))
    return b''.join(out), todo


def first_difference(got, want):
    g, w = got.split(b'\r\n'), want.split(b'\r\n')
    for i in range(max(len(g), len(w))):
        a = g[i] if i < len(g) else b'<end>'
        b = w[i] if i < len(w) else b'<end>'
        if a != b:
            return 'line %d: got %r, expected %r' % (i + 1, a, b)
    return 'same lines, different bytes'


# ----------------------------------------------------------------------------
# The current directory of the runs

def clutter_names(count):
    """Unrelated files: 8.3 names in upper and lower case, and long names."""
    names = []
    for k in range(count):
        kind = k % 10
        if kind < 4:
            names.append('U%07d.TXT' % k)
        elif kind < 7:
            names.append('n%07d.log' % k)
        else:
            names.append('unrelated file %06d.data' % k)
    return names


def make_run_dir(work, count):
    path = os.path.join(work, 'cwd-%d' % count)
    marker = os.path.join(path, '.complete')
    names = clutter_names(count)
    if not os.path.exists(marker):
        os.makedirs(path, exist_ok=True)
        for k, name in enumerate(names):
            with open(os.path.join(path, name), 'wb') as f:
                f.write(b'unrelated\r\n' * (k % 7))
        open(marker, 'w').close()
    return path, set(names) | {'.complete'}


def reset_run_dir(run_dir, keep, area):
    """Removes everything but the clutter, then puts the listing back as made."""
    for name in os.listdir(run_dir):
        if name not in keep:
            p = os.path.join(run_dir, name)
            if os.path.isdir(p) and not os.path.islink(p):
                shutil.rmtree(p)
            else:
                os.unlink(p)
    shutil.copyfile(os.path.join(area, LISTING), os.path.join(run_dir, LISTING))


def warm(area):
    """Reads the area once, so that every program meets it in the page cache."""
    files = os.path.join(area, 'files')
    for name in os.listdir(files):
        with open(os.path.join(files, name), 'rb') as f:
            while f.read(1 << 20):
                pass


def drop_from_cache(area):
    """Asks the kernel to drop the area's archives from the page cache, as after a
    reboot or a day of other work; no root needed. The directory itself stays cached."""
    files = os.path.join(area, 'files')
    for name in os.listdir(files):
        fd = os.open(os.path.join(files, name), os.O_RDONLY)
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)


# ----------------------------------------------------------------------------
# One measured run

def measure(argv, cwd, env, stdout_path, timeout):
    """Wall seconds, CPU seconds of the program and its children, peak memory (MiB).

    The peak comes from /usr/bin/time, which starts the program: a child forked from
    this Python process would carry Python's own resident size into its count."""
    rss_path = stdout_path + '.rss'
    if TIME:
        argv = [TIME, '-f', '%M', '-o', rss_path] + argv
    with open(stdout_path, 'wb') as out, open(stdout_path + '.err', 'wb') as err:
        start = time.perf_counter()
        p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                             stdout=out, stderr=err, start_new_session=True)
        timer = threading.Timer(timeout, lambda: os.killpg(p.pid, signal.SIGKILL))
        timer.start()
        try:
            _, status, ru = os.wait4(p.pid, 0)
        finally:
            timer.cancel()
        wall = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    rss_kib = ru.ru_maxrss
    if TIME:
        try:
            with open(rss_path) as f:
                rss_kib = int(f.read().split()[-1])
        except (OSError, ValueError, IndexError):
            pass
    return {'wall': wall, 'cpu': ru.ru_utime + ru.ru_stime, 'rss': rss_kib / 1024.0,
            'status': p.returncode}


def tail(path, lines=8):
    try:
        with open(path, 'rb') as f:
            text = f.read().decode('latin-1')
    except OSError:
        return ''
    return '\n'.join(text.replace('\r', '').splitlines()[-lines:])


class Bench:
    def __init__(self, args):
        self.args = args
        self.env = {k: v for k, v in os.environ.items() if k != 'COMSPEC'}
        self.env['LC_ALL'] = 'C'
        self.out_dir = os.path.join(args.work, 'out')
        os.makedirs(self.out_dir, exist_ok=True)
        self.run_dir, self.keep = make_run_dir(args.work, args.clutter)
        self.failures = []
        self.outputs = {}  # (area, program) -> the entries of its first run

    def command(self, program, files, area):
        base, _, pinned = program.partition('@')
        # The last core this process may use: the pinned runs all share it.
        prefix = ([TASKSET, '-c', str(max(os.sched_getaffinity(0)))]
                  if pinned else [])
        if base == 'korvane':
            return prefix + [self.args.korvane, LISTING, files + '/'], None
        if base == 'baseline':
            return ['bash', BASELINE, LISTING, files + '/'], None
        if base == 'limit':
            # One thread, the backup and the replacement of the listing as well.
            unused = os.path.join(self.out_dir, 'limit.entries')
            return prefix + [self.args.limit, LISTING, files + '/', unused, '1',
                             '--merge'], None
        out = os.path.join(self.out_dir, 'floor.entries')
        return [self.args.floor, LISTING, files + '/', out], out

    def run_once(self, program, area, expected):
        files = os.path.join(area, 'files')
        reset_run_dir(self.run_dir, self.keep, area)
        argv, entries_path = self.command(program, files, area)
        console = os.path.join(self.out_dir, program + '.console')
        m = measure(argv, self.run_dir, self.env, console, self.args.timeout)
        problem = self.check(program, area, entries_path, expected, m['status'])
        self.outputs.setdefault((area, program), self.written)
        if problem:
            self.failures.append('%s on %s: %s' % (program, os.path.basename(area),
                                                    problem))
            detail = tail(console) + tail(console + '.err')
            if detail:
                self.failures.append('  output ends:\n    ' + detail.replace('\n', '\n    '))
        return m

    def count_system_calls(self, area):
        """System calls of one korvane run over the area, all its threads and children
        counted (strace -f -c), those of a run with the same listing over an empty area,
        and how many archives the first imported; None without strace."""
        if STRACE is None:
            return None
        expected, todo = expected_entries(area)
        total = self.strace_total(area, os.path.join(area, 'files'), expected)
        empty = os.path.join(self.args.work, 'empty-area')
        os.makedirs(empty, exist_ok=True)
        return total, self.strace_total(area, empty, b''), todo

    def strace_total(self, area, files, expected):
        reset_run_dir(self.run_dir, self.keep, area)
        counts = os.path.join(self.out_dir, 'korvane.syscalls')
        argv, _ = self.command('korvane', files, area)
        console = os.path.join(self.out_dir, 'korvane-strace.console')
        # A sanitizer build's leak check cannot run under a tracer.
        env = dict(self.env, ASAN_OPTIONS=':'.join(
            filter(None, [self.env.get('ASAN_OPTIONS'), 'detect_leaks=0'])))
        m = measure([STRACE, '-f', '-c', '-o', counts] + argv, self.run_dir, env,
                    console, self.args.timeout)
        problem = self.check('korvane', area, None, expected, m['status'])
        if problem:
            raise BenchError('korvane under strace over %s: %s' % (files, problem))
        with open(counts) as f:
            for line in f:
                fields = line.split()
                if fields and fields[-1] == 'total':
                    return int(fields[3])
        raise BenchError('no total in the counts of strace (%s)' % counts)

    def check(self, program, area, entries_path, expected, status):
        self.written = None
        if status != 0:
            return 'exit status %d' % status
        if entries_path:
            with open(entries_path, 'rb') as f:
                self.written = f.read()
            return self.compare(self.written, expected)
        with open(os.path.join(area, LISTING), 'rb') as f:
            before = f.read()
        with open(os.path.join(self.run_dir, LISTING), 'rb') as f:
            after = f.read()
        if not after.startswith(before):
            return 'the listing no longer begins with its old lines'
        try:
            with open(os.path.join(self.run_dir, LISTING + '.BAK'), 'rb') as f:
                if f.read() != before:
                    return 'the backup differs from the old listing'
        except FileNotFoundError:
            if expected:
                return 'no backup'
        self.written = after[len(before):]
        problem = self.compare(self.written, expected)
        if problem or program.partition('@')[0] != 'korvane':
            return problem
        # The lock file of the listing stays, for the next run to lock.
        left = sorted(set(os.listdir(self.run_dir)) - self.keep -
                      {LISTING, LISTING + '.BAK', '.korvane-lock-' + LISTING})
        return 'left behind: ' + ', '.join(left) if left else None

    def agreement(self):
        """Which programs wrote the same entries as each other, area by area."""
        lines = []
        for area in sorted({a for a, _ in self.outputs}):
            groups = {}
            for (a, program), written in sorted(self.outputs.items()):
                if a == area and written is not None:
                    groups.setdefault(written, []).append(program)
            lines.append('%s: %s' % (os.path.basename(area), '; '.join(
                ' = '.join(g) for g in groups.values()) or 'no output'))
        return lines

    @staticmethod
    def compare(got, expected):
        if got == expected:
            return None
        return 'entries differ (%d bytes, expected %d): %s' % (
            len(got), len(expected), first_difference(got, expected))

    def measure_area(self, area, programs, cold=False):
        """Medians per program. The runs of the programs alternate; korvane and the
        floor, which take a second or less, run --fast-runs times after one run that is
        not counted, the baseline --runs times. Cold: the area is dropped from the page
        cache before every run, and every run counts."""
        expected, todo = expected_entries(area)
        if not cold:
            warm(area)
        count = {p: self.args.runs if p == 'baseline' else self.args.fast_runs
                 for p in programs}
        if not self.args.smoke and not cold:
            for program in programs:
                if program != 'baseline':
                    self.run_once(program, area, expected)
        results = {p: [] for p in programs}
        for r in range(max(count.values())):
            for program in programs:
                if r < count[program]:
                    if cold:
                        drop_from_cache(area)
                    results[program].append(self.run_once(program, area, expected))
        med = {}
        for program, ms in results.items():
            med[program] = {k: statistics.median(m[k] for m in ms)
                            for k in ('wall', 'cpu', 'rss')}
            med[program]['todo'] = todo
            med[program]['runs'] = len(ms)
        return med


# ----------------------------------------------------------------------------
# Report

def fmt_ratio(korvane, other):
    if other <= 0:
        return 'n/a'
    r = korvane / other
    return '%.3f (%.1fx faster)' % (r, 1 / r) if r < 1 / 1.1 else '%.3g' % r


def peer(program):
    """The korvane run a row is compared with: the one pinned alike."""
    return 'korvane@1' if program.endswith('@1') else 'korvane'


def side_by_side_table(rows, n, clutter):
    out = ['### Side by side: N = %d archives, %d to import; medians; current directory '
           'with %d unrelated files; "@1": pinned to one core' % (n, n // 2, clutter),
           '',
           '| Area | Program | Runs | Wall s | CPU s | Peak MiB | Archives/s '
           '| korvane/this (wall) | korvane/this (CPU) |',
           '|---|---|--:|--:|--:|--:|--:|--:|--:|']
    for mix, med in rows:
        for program in PROGRAMS:
            if program not in med:
                continue
            m = med[program]
            k = med.get(peer(program))
            other = k and not program.startswith('korvane')
            ratio_w = fmt_ratio(k['wall'], m['wall']) if other else ''
            ratio_c = fmt_ratio(k['cpu'], m['cpu']) if other else ''
            out.append('| %s | %s | %d | %.3f | %.3f | %.1f | %.0f | %s | %s |' % (
                MIX_TITLE[mix], program, m['runs'], m['wall'], m['cpu'], m['rss'],
                m['todo'] / m['wall'], ratio_w, ratio_c))
        if mix != 'zip':
            out.append('| %s | floor, limit | | n/a | | | | (ZIP only, and LZH for the '
                       'floor) | |' % MIX_TITLE[mix])
    return out


def cold_table(med, n):
    out = ['### Cold cache: ZIP only, N = %d, the archives dropped from the page cache '
           'before every run; medians' % n, '',
           '| Program | Runs | Wall s | CPU s | Archives/s | korvane/this (wall) |',
           '|---|--:|--:|--:|--:|--:|']
    k = med.get('korvane')
    for program in ('korvane', 'floor', 'limit'):
        if program in med:
            m = med[program]
            out.append('| %s | %d | %.3f | %.3f | %.0f | %s |' % (
                program, m['runs'], m['wall'], m['cpu'], m['todo'] / m['wall'],
                fmt_ratio(k['wall'], m['wall']) if k and program != 'korvane' else ''))
    return out


def per_archive(m):
    return '%.3f' % (1000 * m['wall'] / m['todo']) if m else 'n/a'


def scale_table(scale, clutter):
    out = ['### Cost per archive: ZIP only; medians; current directory with %d '
           'unrelated files' % clutter, '',
           '| N | Imported | korvane wall s | korvane ms/archive | korvane CPU ms/archive '
           '| korvane peak MiB | limit ms/archive | limit peak MiB | korvane/limit '
           '| floor ms/archive | baseline ms/archive |',
           '|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|']
    for n, med in scale:
        k, f, lim = med.get('korvane'), med.get('floor'), med.get('limit')
        if k is None:
            continue
        out.append('| %d | %d | %.3f | %s | %.3f | %.1f | %s | %s | %s | %s | %s |' % (
            n, k['todo'], k['wall'], per_archive(k), 1000 * k['cpu'] / k['todo'],
            k['rss'], per_archive(lim), '%.1f' % lim['rss'] if lim else 'n/a',
            '%.2f' % (k['wall'] / lim['wall']) if lim else 'n/a', per_archive(f),
            per_archive(med.get('baseline'))))
    return out


def large_listing_file(a, area=None):
    """The listing of a.listing_names names (none of them in any area), followed by
    `area`'s own listing when one is given; made once."""
    top = os.path.join(a.work, 'names-%d' % a.listing_names)
    os.makedirs(os.path.join(top, 'files'), exist_ok=True)
    names = os.path.join(top, 'DIR99')
    if not os.path.exists(names):
        with open(names + '.part', 'wb') as f:
            for i in range(a.listing_names):
                f.write(b'F%07d.ZIP\r\n' % i)
        os.replace(names + '.part', names)
    if area is None:
        return top, names
    both = os.path.join(top, 'DIR99-' + os.path.basename(area))
    if not os.path.exists(both):
        with open(both + '.part', 'wb') as f:
            with open(names, 'rb') as g:
                shutil.copyfileobj(g, f)
            with open(os.path.join(area, LISTING), 'rb') as g:
                shutil.copyfileobj(g, f)
        os.replace(both + '.part', both)
    return top, both


def run_large_listing(a, bench, area=None):
    """One korvane run over the large listing: over an empty area, or with `area`'s
    listing after the names, over that area's archives (whose entries are checked)."""
    top, source = large_listing_file(a, area)
    run_dir = os.path.join(top, 'run')
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(run_dir)
    listing = os.path.join(run_dir, LISTING)
    shutil.copyfile(source, listing)
    files = os.path.join(area, 'files') if area else os.path.join(top, 'files')
    console = os.path.join(top, 'console.txt')
    # Relative paths keep the command lines short wherever the work directory is.
    m = measure([a.korvane, LISTING, os.path.relpath(files, run_dir) + '/'], run_dir,
                bench.env, console, a.timeout)
    with open(console, 'rb') as f:
        said = f.read()
    if m['status'] != 0:
        raise BenchError('korvane over the listing of %d names ended with status %d:\n%s'
                         % (a.listing_names, m['status'], tail(console)))
    if area is None:
        if b'No modifications neccesary...' not in said:
            raise BenchError('korvane over the listing of %d names and no archive '
                             'changed it:\n%s' % (a.listing_names, tail(console)))
        return m
    expected, _ = expected_entries(area, source)
    with open(source, 'rb') as f:
        before = f.read()
    with open(listing, 'rb') as f:
        after = f.read()
    if not after.startswith(before):
        raise BenchError('korvane over the listing of %d names: the listing no longer '
                         'begins with its old lines' % a.listing_names)
    problem = Bench.compare(after[len(before):], expected)
    if problem:
        raise BenchError('korvane over the listing of %d names: %s' %
                         (a.listing_names, problem))
    return m


def measure_large_listing(a, bench, area):
    """Medians of interleaved rounds: the large listing over an empty area, the same
    with `area`'s archives to import, and `area` alone with its own small listing."""
    expected, todo = expected_entries(area)
    warm(area)
    runs = {'empty': [], 'with': [], 'small': []}
    rounds = a.fast_runs if a.smoke else a.fast_runs + 1
    for r in range(rounds):
        results = {'empty': run_large_listing(a, bench),
                   'with': run_large_listing(a, bench, area),
                   'small': bench.run_once('korvane', area, expected)}
        if a.smoke or r > 0:  # the first round of a full run only warms up
            for k, m in results.items():
                runs[k].append(m)
    med = {k: {x: statistics.median(m[x] for m in ms) for x in ('wall', 'cpu', 'rss')}
           for k, ms in runs.items()}
    med['todo'] = todo
    return med


def large_listing_table(names, m):
    return ['### A listing of %d names (%.1f MB); medians' % (names, names * 11 / 1e6),
            '', '| Run | Wall s | CPU s | Peak MiB |', '|---|--:|--:|--:|',
            '| no archive to import | %.3f | %.3f | %.1f |' % (
                m['empty']['wall'], m['empty']['cpu'], m['empty']['rss']),
            '| %d archives to import | %.3f | %.3f | %.1f |' % (
                m['todo'], m['with']['wall'], m['with']['cpu'], m['with']['rss']),
            '| the same %d archives, their own small listing | %.3f | %.3f | %.1f |' % (
                m['todo'], m['small']['wall'], m['small']['cpu'], m['small']['rss'])]


def targets(rows, scale, n, large=None, calls=None):
    out = ['### Targets', '']
    side = dict(rows)
    full = n == 5000  # the targets are set for the area of 5000; smaller ones show

    def line(ok, text):
        out.append('- %s %s' % (('PASS' if ok else 'FAIL') if full else 'figure:',
                                text))

    zip_side = side.get('zip', {})
    if 'korvane' in zip_side:
        k, b, f = (zip_side.get(p) for p in ('korvane', 'baseline', 'floor'))
        if b:
            line(b['wall'] / k['wall'] >= 20, 'ZIP only: korvane %.1fx faster than the '
                 'baseline (>= 20x)' % (b['wall'] / k['wall']))
        if f:
            line(k['wall'] / f['wall'] <= 1.2, 'ZIP only: korvane %.2fx the floor '
                 '(<= 1.2x)' % (k['wall'] / f['wall']))
        lim = zip_side.get('limit')
        if lim:
            line(k['wall'] / lim['wall'] <= 1.5, 'ZIP only, warm: korvane %.2fx the '
                 '1-thread limit (<= 1.5x)' % (k['wall'] / lim['wall']))
        k1, lim1 = zip_side.get('korvane@1'), zip_side.get('limit@1')
        if k1 and lim1:
            line(k1['wall'] / lim1['wall'] <= 2.0, 'ZIP only, warm, pinned to one core: '
                 'korvane %.2fx the limit (<= 2.0x)' % (k1['wall'] / lim1['wall']))
    if {'korvane', 'baseline'} <= side.get('mixed', {}).keys():
        k, b = side['mixed']['korvane'], side['mixed']['baseline']
        line(b['wall'] / k['wall'] >= 50, 'Mixed: korvane %.1fx faster than the '
             'baseline (>= 50x)' % (b['wall'] / k['wall']))
    if 'korvane' in side.get('mixed', {}) and 'korvane' in zip_side:
        mk, zk = side['mixed']['korvane'], zip_side['korvane']
        r = (mk['wall'] / mk['todo']) / (zk['wall'] / zk['todo'])
        line(r <= 2.0, 'Mixed: %.2fx the ZIP-only run\'s time per archive (<= 2x)' % r)
    if calls is None and 'korvane' in zip_side:
        out.append('- n/a system calls per imported ZIP archive: strace is not installed')
    if calls:
        total, empty, imported = calls
        per = (total - empty) / imported
        line(per <= 8, 'ZIP only: %.1f system calls per imported archive (%d for the run, '
             '%d over an empty area, %d imported; <= 8)' % (per, total, empty, imported))
    by_n = {x: med for x, med in scale if 'korvane' in med}
    if 1000 in by_n and 20000 in by_n:
        per = {x: by_n[x]['korvane']['wall'] / by_n[x]['korvane']['todo']
               for x in (1000, 20000)}
        line(per[20000] <= 1.5 * per[1000], 'cost per archive at N = 20000 is %.2fx that '
             'at N = 1000 (<= 1.5x)' % (per[20000] / per[1000]))
    if 5000 in by_n and 100000 in by_n:
        k5, k100 = by_n[5000]['korvane'], by_n[100000]['korvane']
        r = (k100['wall'] / k100['todo']) / (k5['wall'] / k5['todo'])
        line(r <= 1.2, 'cost per archive at N = 100000 is %.2fx that at N = 5000 '
             '(<= 1.2x)' % r)
        r = k100['rss'] / k5['rss']
        line(r <= 1.2, 'peak memory at N = 100000 is %.2fx that at N = 5000 (%.1f MiB '
             'against %.1f; <= 1.2x)' % (r, k100['rss'], k5['rss']))
    if 20000 in by_n:
        rss = by_n[20000]['korvane']['rss']
        line(rss < 64, 'peak memory at N = 20000: %.1f MiB (< 64 MiB)' % rss)
    if large:
        names, m = large
        full = names >= 2000000
        e, w, sm = m['empty'], m['with'], m['small']
        line(e['wall'] <= 0.2, 'a listing of %d names, no archive to import: %.3f s '
             '(<= 0.2 s)' % (names, e['wall']))
        line(e['rss'] <= 24, 'a listing of %d names, no archive to import: peak memory '
             '%.1f MiB (<= 24 MiB)' % (names, e['rss']))
        bound = 1.2 * (e['wall'] + sm['wall'])
        line(w['wall'] <= bound, 'a listing of %d names with %d archives to import: '
             '%.3f s (<= 1.2 x (%.3f + %.3f) = %.3f s)' % (
                 names, m['todo'], w['wall'], e['wall'], sm['wall'], bound))
    return out if len(out) > 2 else []


# ----------------------------------------------------------------------------

def parse_args():
    ap = argparse.ArgumentParser(
        description=__doc__.split('\n')[0],
        formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    ap.add_argument('--smoke', action='store_true',
                    help='N = 50, one run, no cost-per-archive part, private work dir')
    ap.add_argument('--korvane', default=os.environ.get(
        'KORVANE', os.path.join(REPO, 'build', 'korvane')),
        help='the program (default $KORVANE, else %(default)s)')
    ap.add_argument('--floor', default=os.environ.get(
        'BENCH_FLOOR', os.path.join(REPO, 'build', 'bench', 'bench_floor')),
        help='the floor program (default $BENCH_FLOOR, else %(default)s)')
    ap.add_argument('--limit', help='the limit program, already built (default: built '
                    'from --limit-source into the work directory)')
    ap.add_argument('--limit-source', default=DEFAULT_LIMIT_SOURCE,
                    help='default %(default)s')
    ap.add_argument('--n', type=int, help='archives per area (default 5000; smoke 50)')
    ap.add_argument('--mixes', default='zip,mixed', help='default %(default)s')
    ap.add_argument('--only', default='korvane,baseline,floor,limit',
                    help='programs to run (default %(default)s)')
    ap.add_argument('--runs', type=int, help='runs of the baseline (default 3; smoke 1)')
    ap.add_argument('--fast-runs', type=int, help='runs of korvane, the floor and the '
                    'limit, after one that is not counted (default 7; smoke 1, none '
                    'uncounted)')
    ap.add_argument('--scale', help='N of the cost-per-archive part '
                    '(default 1000,5000,20000,100000; "" for none; smoke none)')
    ap.add_argument('--scale-baseline', action='store_true',
                    help='time the baseline in the cost-per-archive part too')
    ap.add_argument('--clutter', type=int, help='unrelated files in the current '
                    'directory (default 10000; smoke 1000)')
    ap.add_argument('--listing-names', type=int, help='names in the large listing '
                    '(default 2000000; smoke 400000, enough that korvane streams it; 0 '
                    'for none)')
    ap.add_argument('--listing-area', type=int, help='N of the ZIP area whose half is '
                    'imported with the large listing (default 2000; smoke: --n)')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--work', help='cache and scratch directory (default %s; smoke: a '
                    'fresh one, removed at the end)' % make_area.DEFAULT_WORK)
    ap.add_argument('--keep', action='store_true', help='smoke: keep the work directory')
    ap.add_argument('--jobs', type=int, help='processes making archives (default: cores)')
    ap.add_argument('--timeout', type=float, help='seconds per program run '
                    '(default 3600; smoke 20)')
    a = ap.parse_args()
    a.n = a.n or (50 if a.smoke else 5000)
    a.runs = a.runs or (1 if a.smoke else 3)
    a.fast_runs = a.fast_runs or (1 if a.smoke else 7)
    a.listing_area = a.listing_area or (a.n if a.smoke else 2000)
    a.clutter = a.clutter if a.clutter is not None else (1000 if a.smoke else 10000)
    a.timeout = a.timeout or (20 if a.smoke else 3600)
    if a.listing_names is None:
        a.listing_names = 400000 if a.smoke else 2000000
    if a.scale is None:
        a.scale = '' if a.smoke else '1000,5000,20000,100000'
    a.scale = [int(x) for x in a.scale.split(',') if x.strip()]
    a.mixes = [m for m in a.mixes.split(',') if m]
    a.only = [p for p in a.only.split(',') if p]
    for p in a.only:
        if p not in ('korvane', 'baseline', 'floor', 'limit'):
            ap.error('unknown program %r' % p)
    for m in a.mixes:
        if m not in make_area.MIXES:
            ap.error('unknown mix %r' % m)
    return a


def check_programs(a):
    for path, what in ((a.korvane, 'korvane'), (a.floor, 'floor')):
        if what not in a.only:
            continue
        if not os.access(path, os.X_OK):
            raise BenchError('--%s: %s is not an executable program' % (what, path))
    a.korvane = os.path.abspath(a.korvane)
    a.floor = os.path.abspath(a.floor)
    if 'limit' in a.only:
        a.limit = os.path.abspath(a.limit or build_limit(a))
        if not os.access(a.limit, os.X_OK):
            raise BenchError('--limit: %s is not an executable program' % a.limit)


def build_limit(a):
    """Builds the limit from its source into the work directory, once per source."""
    try:
        with open(a.limit_source, 'rb') as f:
            digest = hashlib.sha256(f.read()).hexdigest()[:12]
    except OSError as e:
        raise BenchError('--limit-source: %s' % e)
    path = os.path.join(a.work, 'limit-' + digest)
    if not os.path.exists(path):
        compiler = os.environ.get('CXX') or shutil.which('g++') or shutil.which('c++')
        if compiler is None:
            raise BenchError('no C++ compiler to build the limit from %s' % a.limit_source)
        os.makedirs(a.work, exist_ok=True)
        r = subprocess.run([compiler, '-std=c++20', '-O2', '-o', path + '.part',
                            a.limit_source, '-lz', '-pthread'], capture_output=True,
                           text=True)
        if r.returncode != 0:
            raise BenchError('building the limit from %s failed:\n%s' %
                             (a.limit_source, r.stderr))
        os.replace(path + '.part', path)
    return path


def usable_mixes(a):
    mixes = []
    for mix in a.mixes:
        missing = make_area.missing_tools(mix) + [
            t for t in EXTRACTORS[mix] if shutil.which(t) is None]
        if missing:
            if not a.smoke:
                raise BenchError('%s area: not installed: %s' % (mix, ', '.join(missing)))
            print('skipping the %s area: not installed: %s' % (mix, ', '.join(missing)))
            continue
        mixes.append(mix)
    return mixes


def area_for(a, n, mix):
    area = make_area.make_area(n, mix, a.seed, a.work, a.jobs)
    files = os.path.join(area, 'files') + '/'
    if len(files) + COMMAND_OVERHEAD > COMMAND_LIMIT:
        raise BenchError('the area path %s is too long for a command line of %d '
                         'characters; choose a shorter --work' % (files, COMMAND_LIMIT))
    return area


def choose_work(a, prefix):
    """Sets a.work: --work, else for a smoke run a fresh directory named from `prefix`,
    else the default. True when the directory is the run's own, to be removed at the
    end."""
    own = a.work is None and a.smoke
    # No dash in the prefix: the name must not hold "-V" (see work_problem).
    a.work = os.path.abspath(a.work or (tempfile.mkdtemp(prefix=prefix) if own
                                        else make_area.DEFAULT_WORK))
    return own


def work_problem(work):
    """Why korvane cannot be given paths under the work directory, or None."""
    # korvane takes the first "-V" of its command line, in any letter case and wherever
    # it stands, as its verbosity switch: a path holding it would lose it.
    if '-v' in work.lower():
        return ('the work directory %s holds "-V", which korvane would take as its '
                'switch; choose another --work' % work)
    return None


def main():
    a = parse_args()
    own_work = choose_work(a, 'kvb')
    started = time.time()
    try:
        problem = work_problem(a.work)
        if problem:
            raise BenchError(problem)
        check_programs(a)
        mixes = usable_mixes(a)
        bench = Bench(a)
        rows = []
        for mix in mixes:
            area = area_for(a, a.n, mix)
            programs = [p for p in PROGRAMS if p.partition('@')[0] in a.only and
                        (p in ('korvane', 'baseline') or mix == 'zip') and
                        (TASKSET or p not in PINNED)]
            print('measuring %s, N = %d...' % (MIX_TITLE[mix], a.n), file=sys.stderr,
                  flush=True)
            rows.append((mix, bench.measure_area(area, programs)))
        cold = calls = None
        if 'zip' in mixes and 'korvane' in a.only:
            area = area_for(a, a.n, 'zip')
            print('measuring ZIP only with a cold cache, N = %d...' % a.n,
                  file=sys.stderr, flush=True)
            cold = bench.measure_area(area, [p for p in ('korvane', 'floor', 'limit')
                                             if p in a.only], cold=True)
            calls = bench.count_system_calls(area)
        scale = []
        for n in a.scale:
            if n == a.n and 'zip' in dict(rows):
                scale.append((n, dict(rows)['zip']))
                continue
            area = area_for(a, n, 'zip')
            programs = [p for p in ('korvane', 'floor', 'limit', 'baseline')
                        if p in a.only and
                        (p != 'baseline' or a.scale_baseline)]
            print('measuring cost per archive, N = %d...' % n, file=sys.stderr, flush=True)
            scale.append((n, bench.measure_area(area, programs)))
        large = None
        if a.listing_names and 'korvane' in a.only:
            print('measuring a listing of %d names...' % a.listing_names, file=sys.stderr,
                  flush=True)
            large = (a.listing_names, measure_large_listing(
                a, bench, area_for(a, a.listing_area, 'zip')))
    except (BenchError, RuntimeError) as e:
        print('bench: %s' % e, file=sys.stderr)
        return 1
    finally:
        if own_work and not a.keep:
            shutil.rmtree(a.work, ignore_errors=True)

    lines = side_by_side_table(rows, a.n, a.clutter) if rows else []
    if cold:
        lines += [''] + cold_table(cold, a.n)
    if scale:
        lines += [''] + scale_table(scale, a.clutter)
    if large:
        lines += [''] + large_listing_table(*large)
    t = targets(rows, scale, a.n, large, calls)
    if t:
        lines += [''] + t
    print('\n'.join(lines))
    if bench.failures:
        print('\nFAILED: the programs did not all write the expected entries:',
              file=sys.stderr)
        for f in bench.failures:
            print('  ' + f, file=sys.stderr)
        print('Programs that wrote the same entries as each other:', file=sys.stderr)
        for line in bench.agreement():
            print('  ' + line, file=sys.stderr)
        return 1
    print('\nAll programs wrote the same entries (%.0f s).' % (time.time() - started),
          file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())
