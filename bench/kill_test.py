#!/usr/bin/env python3
"""Kills KORVANE runs with SIGKILL and checks that the listing survives every kill.

  bench/kill_test.sh            200 kills at random moments, 100 aimed at the merge,
                                20 while an outside archiver runs (tools area, N = 5000,
                                a listing of about 30 MB); a few minutes
  bench/kill_test.sh --smoke    a few kills of each kind on a small area (seconds)

Each kill starts from the same state: the listing as made (entries of files that are
not in the area and of half of the area's archives), the backup an earlier run left (a
shorter listing), no scratch file. korvane runs over the area with no COMSPEC (its
built-in command layer), standard input /dev/null, console to a file, TMPDIR a
directory of the kill's own, and is killed with SIGKILL:

  random  after a delay drawn evenly from [0, D), D 1.5 times the longest whole run
  merge   once the console says "Making Backup and appending new file descriptions...",
          after a delay drawn evenly from [0, M), M 1.5 times the longest time from
          that line to a run's end (the merge and the clean-up after it)
  tool    as soon as the k-th outside archiver starts (k drawn evenly from 1 to the
          most archiver runs seen in a whole run): in the tools area (the
          mixed shares, the ARJ archives packed with arj's method 4), arj reads those

D, M and the number of archiver runs are measured once, at the start, over 2 x --jobs
whole runs made --jobs at once, as the kills are. A kill that would come after its
run has ended is made again (a new run) at the next moment drawn, up to 10 times, so
that the kills that count are even over each run's own duration (or merge, or archiver
runs); a run that ended first is checked as a whole run, with its rerun. After each kill
the listing must be the old one or the complete new one (old listing + the entries
derived from the generator's manifest), byte for byte, and the backup the earlier
run's, the old listing, or not there (the old listing whenever the listing is new).
Then korvane runs again to its end; it must exit 0, leave the complete new listing
(no entry missing, none twice), the old listing as its backup, import the entries
(or find nothing to add when the listing was already new), and leave nothing behind:
no scratch file, no LISTING.TMP, no hidden .korvane-* file, no other file. What a kill
leaves for the next run to clean up (scratch files, LISTING.TMP, .korvane-* files,
archivers still running, their private directories $TMPDIR/korvane-*) is counted and
reported, not failed; a private directory of an archiver is reported before and after
the rerun and once the archivers the killed run left have ended.

Half of the kills run with the listing in the current directory, half with the
listing in a directory of its own. A kill that finds a fault keeps its files under
WORK/kill/faults/ and is printed with the option that repeats it (--repeat KIND:I,
the same delay; the timing of the run itself will differ). Exit status 0 when no kill
found a fault, 1 when one did, 2 when the test could not be set up.
"""

import argparse
import ctypes
import json
import multiprocessing
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)
import make_area  # noqa: E402
import run as bench_run  # noqa: E402

LISTING = make_area.LISTING_NAME
BACKUP = LISTING + '.BAK'
TEMP = LISTING + '.TMP'
SCRATCH = ('VER.TMP', 'FILELIST.TMP', 'FILE_ID.DIZ', 'DESC.SDI')
MERGE_LINE = b'Making Backup and appending new file descriptions...'
CLEAN_LINE = b'Cleaning house...'
NOTHING_LINE = b'No modifications neccesary...'
RESTORE_LINE = b'Restoring the listing from its backup'
KINDS = ('random', 'merge', 'tool')
POLL = 0.0002  # seconds between two looks at the console or the children
PR_SET_CHILD_SUBREAPER = 36


class SetupError(Exception):
    pass


# ----------------------------------------------------------------------------
# The listing of the kills, made once and kept beside the areas

def kill_listing(area, foreign, work):
    """The old listing (the area's archives as make_area lists them, with `foreign`
    entries of files not in the area) and the backup an earlier run left; made once
    under WORK/kill/listings/."""
    with open(os.path.join(area, 'manifest.json')) as f:
        manifest = json.load(f)
    key = '%s-f%d' % (os.path.basename(area), foreign)
    top = os.path.join(work, 'kill', 'listings', key)
    old_path = os.path.join(top, LISTING)
    prior_path = os.path.join(top, 'PRIOR.BAK')
    if not os.path.isfile(prior_path):
        os.makedirs(top, exist_ok=True)
        names = make_area.load_corpus(manifest['corpus'])
        made = []
        for item in manifest['archives']:
            st = os.stat(os.path.join(area, 'files', item['name']))
            made.append((item['name'], st.st_size, st.st_mtime))
        old = make_area.make_listing(manifest['archives'], made, manifest['seed'],
                                     manifest['corpus'], names, foreign)
        # The backup of the night before: the listing as it was some entries ago.
        cut = old.rfind(b'\r\n', 0, len(old) * 9 // 10) + 2
        for path, data in ((old_path, old), (prior_path, old[:cut])):
            with open(path + '.part', 'wb') as f:
                f.write(data)
            os.replace(path + '.part', path)
    with open(old_path, 'rb') as f:
        old = f.read()
    with open(prior_path, 'rb') as f:
        prior = f.read()
    entries, todo = bench_run.expected_entries(area, old_path)
    return old, prior, entries, todo, manifest


def entry_names(listing):
    """How often each name begins an entry line of the listing."""
    counts = {}
    for line in listing.split(b'\r\n'):
        if line[:1] in (b' ', b'') or line[:1] == b'%':
            continue
        name = bench_run.listing_name(line)
        if name and '.' in name and len(line) > 31 and line[13:21].strip().isdigit():
            counts[name] = counts.get(name, 0) + 1
    return counts


def describe_difference(got, old, new):
    """What a listing that is neither the old nor the new one holds."""
    if got is None:
        return 'the listing is missing'
    have, want = entry_names(got), entry_names(new)
    twice = sorted(n for n, c in have.items() if c > want.get(n, 0))
    missing = sorted(n for n in want if n not in have)
    parts = ['%d bytes (old %d, new %d)' % (len(got), len(old), len(new))]
    if got and new.startswith(got):
        parts.append('a prefix of the new listing')
    if twice:
        parts.append('%d entries more often than once, e.g. %s' % (
            len(twice), ', '.join(twice[:5])))
    if missing:
        parts.append('%d entries missing, e.g. %s' % (len(missing), ', '.join(missing[:5])))
    parts.append(bench_run.first_difference(got, new))
    return '; '.join(parts)


# ----------------------------------------------------------------------------
# Processes

def children_of(pid):
    """The children of process `pid`, over all its threads."""
    found = []
    try:
        tasks = os.listdir('/proc/%d/task' % pid)
    except OSError:
        return found
    for task in tasks:
        try:
            with open('/proc/%d/task/%s/children' % (pid, task)) as f:
                found += [int(x) for x in f.read().split()]
        except OSError:
            pass
    return found


def command_name(pid):
    try:
        with open('/proc/%d/comm' % pid) as f:
            return f.read().strip()
    except OSError:
        return '?'


def unstarted_children():
    """The children of this process (adopted from a killed run) that still bear
    korvane's name, not yet the archiver they are to become, with what their
    descriptors above 2 are."""
    found = []
    for pid in children_of(os.getpid()):
        if command_name(pid) != 'korvane':
            continue
        fds = []
        try:
            for fd in sorted(os.listdir('/proc/%d/fd' % pid), key=int):
                if int(fd) > 2:
                    fds.append('%s=%s' % (fd, os.readlink('/proc/%d/fd/%s' % (pid, fd))))
        except OSError:
            pass
        found.append((pid, fds))
    return found


def reap_orphans(wait_seconds):
    """Waits up to `wait_seconds` for the processes that a killed run left (this
    process adopts them as a subreaper), kills what is left then, and reaps them all.
    Returns how many were still running at the deadline."""
    deadline = time.monotonic() + wait_seconds
    killed = 0
    while True:
        try:
            while True:
                pid, _ = os.waitpid(-1, os.WNOHANG)
                if pid == 0:
                    break
        except ChildProcessError:
            return killed
        if time.monotonic() >= deadline:
            for pid in children_of(os.getpid()):
                killed += 1
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            deadline = float('inf')
        time.sleep(0.001)


# ----------------------------------------------------------------------------
# One slot: the directories one run at a time uses

class Slot:
    def __init__(self, work, index):
        self.top = os.path.join(work, 'kill', 's%d' % index)
        self.tmp = os.path.join(self.top, 'tmp')
        self.console = os.path.join(self.top, 'console-kill.txt')
        self.rerun_console = os.path.join(self.top, 'console-rerun.txt')
        self.apart = (os.path.join(self.top, 'list'), os.path.join(self.top, 'cwd'))
        self.together = os.path.join(self.top, 'cwd')

    def layout(self, together):
        """(listing directory, current directory, listing argument)."""
        if together:
            return self.together, self.together, LISTING
        # A relative path keeps the merge's command line (three paths of the listing's
        # length) short wherever the work directory is.
        listing_dir, cwd = self.apart
        return listing_dir, cwd, os.path.join('..', 'list', LISTING)

    def reset(self, together, old, prior):
        for d in (self.apart[0], self.apart[1], self.tmp):
            if os.path.isdir(d):
                shutil.rmtree(d)
            os.makedirs(d)
        listing_dir, _, _ = self.layout(together)
        with open(os.path.join(listing_dir, LISTING), 'wb') as f:
            f.write(old)
        with open(os.path.join(listing_dir, BACKUP), 'wb') as f:
            f.write(prior)

    def tool_directories(self):
        return sorted(n for n in os.listdir(self.tmp) if n.startswith('korvane-'))


def start_run(korvane, slot, together, console):
    listing_dir, cwd, listing_arg = slot.layout(together)
    env = {k: v for k, v in os.environ.items() if k != 'COMSPEC'}
    env['LC_ALL'] = 'C'
    env['TMPDIR'] = slot.tmp
    with open(console, 'wb') as out:
        return subprocess.Popen([korvane, listing_arg, G['files']], cwd=cwd, env=env,
                                stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT, start_new_session=True)


class ConsoleWatch:
    """Reads what a run has written to its console so far."""

    def __init__(self, path):
        self.file = open(path, 'rb')
        self.text = b''

    def has(self, needle):
        chunk = self.file.read()
        if chunk:
            self.text += chunk
        return needle in self.text

    def close(self):
        self.file.close()


def watch_whole_run(korvane, slot, together, timeout):
    """A run to its end, timed: its duration, the time from the merge line to its end,
    and how many archiver processes it started (that were seen)."""
    p = start_run(korvane, slot, together, slot.console)
    start = time.perf_counter()
    watch = ConsoleWatch(slot.console)
    merge_at = None
    tools = set()
    while p.poll() is None:
        now = time.perf_counter()
        if now - start > timeout:
            p.kill()
            p.wait()
            raise SetupError('a whole run took more than %.0f s' % timeout)
        tools.update(children_of(p.pid))
        if merge_at is None and watch.has(MERGE_LINE):
            merge_at = now
        time.sleep(POLL)
    end = time.perf_counter()
    # Under load the merge and the end can both fall between two looks.
    if merge_at is None and watch.has(MERGE_LINE):
        merge_at = end
    watch.close()
    if p.returncode != 0 or merge_at is None:
        with open(slot.console, 'rb') as f:
            raise SetupError('a whole run ended with status %d and no merge; console:\n%s'
                             % (p.returncode, f.read()[-2000:].decode('latin-1')))
    return {'total': end - start, 'merge': end - merge_at, 'tools': len(tools)}


# ----------------------------------------------------------------------------
# One kill and its rerun (in a worker process)

G = {}  # what the workers share: set before they are forked


def init_worker(slots):
    G['slot'] = Slot(G['work'], slots.get())
    # Archivers that a killed run leaves running come to this process, to be waited for.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), 'prctl(PR_SET_CHILD_SUBREAPER)')


def measure_once(k):
    """A whole run in this worker's slot, timed; it must write the complete listing."""
    slot, together = G['slot'], k % 2 == 1
    slot.reset(together, G['old'], G['prior'])
    m = watch_whole_run(G['korvane'], slot, together, G['timeout'])
    if read_or_none(os.path.join(slot.layout(together)[0], LISTING)) != G['new']:
        raise SetupError('a whole run did not write the complete listing')
    return m


DRAWS = 10  # moments drawn for one kill
MARGIN = 1.5  # the moments are drawn over this many times the longest run (or merge)


def plan_of(kind, index, seed, timing):
    """The moments of one kill, the same for the same seed, kind and index. A kill that
    comes after its run has ended is made again at the next moment drawn, so that the
    moments that count are even over each run's own duration (or merge, or archiver
    runs), however much faster than the slowest timed one it is."""
    rng = random.Random('kill:%d:%s:%d' % (seed, kind, index))
    plan = {'kind': kind, 'index': index, 'together': index % 2 == 1}
    if kind == 'random':
        plan['draws'] = [rng.uniform(0, timing['total']) for _ in range(DRAWS)]
    elif kind == 'merge':
        plan['draws'] = [rng.uniform(0, timing['merge']) for _ in range(DRAWS)]
    else:
        plan['draws'] = [rng.randint(1, max(1, timing['tools'])) for _ in range(DRAWS)]
    return plan


def kill_once(plan):
    redrawn = 0
    for draw in plan['draws']:
        r = kill_and_rerun(plan, draw)
        if r['phase'] != 'done' or r['faults']:
            break
        redrawn += 1
    r['redrawn'] = redrawn
    return r


def read_or_none(path):
    try:
        with open(path, 'rb') as f:
            return f.read()
    except FileNotFoundError:
        return None


def hidden_files(*dirs):
    names = []
    for d in sorted(set(dirs)):
        names += [n for n in os.listdir(d) if n.startswith('.korvane-')]
    return names


def kill_and_rerun(plan, draw):
    slot, old, prior, new = G['slot'], G['old'], G['prior'], G['new']
    together = plan['together']
    listing_dir, cwd, _ = slot.layout(together)
    slot.reset(together, old, prior)
    r = {'kind': plan['kind'], 'index': plan['index'], 'together': together,
         'faults': [], 'tool_at_kill': None}
    r['delay' if plan['kind'] != 'tool' else 'tool'] = draw

    # The run, and the kill.
    p = start_run(G['korvane'], slot, together, slot.console)
    start = time.perf_counter()
    watch = ConsoleWatch(slot.console)
    deadline = start + G['timeout']
    kill_at = None
    if plan['kind'] == 'random':
        kill_at = start + draw
    seen = set()
    sent = False
    while p.poll() is None and time.perf_counter() < deadline:
        now = time.perf_counter()
        if plan['kind'] == 'merge' and kill_at is None and watch.has(MERGE_LINE):
            kill_at = now + draw
        if plan['kind'] == 'tool':
            for child in children_of(p.pid):
                if child not in seen:
                    seen.add(child)
                    if len(seen) == draw:
                        r['tool_at_kill'] = command_name(child)
                        kill_at = now
        if kill_at is not None and now >= kill_at:
            tools = children_of(p.pid)
            if plan['kind'] != 'tool' and tools:
                r['tool_at_kill'] = command_name(tools[0])
            os.kill(p.pid, signal.SIGKILL)
            r['at'] = now - start
            sent = True
            break
        if kill_at is None or kill_at - now > 2 * POLL:
            time.sleep(POLL)
    if not sent and p.poll() is None:
        os.kill(p.pid, signal.SIGKILL)
        r['faults'].append('the run took more than %.0f s' % G['timeout'])
    p.wait()
    r['killed'] = p.returncode == -signal.SIGKILL
    if not r['killed'] and p.returncode != 0:
        r['faults'].append('the run ended with status %d before the kill' % p.returncode)
    watch.has(b'')
    r['done_archives'] = watch.text.count(b'Working on')
    r['ran'] = time.perf_counter() - start
    r['phase'] = ('done' if not r['killed'] else
                  'clean-up' if CLEAN_LINE in watch.text else
                  'merge' if MERGE_LINE in watch.text else 'scan')
    watch.close()

    # Right after the kill.
    listing = read_or_none(os.path.join(listing_dir, LISTING))
    backup = read_or_none(os.path.join(listing_dir, BACKUP))
    r['listing'] = 'old' if listing == old else 'new' if listing == new else 'other'
    r['backup'] = ('prior' if backup == prior else 'old' if backup == old else
                   'none' if backup is None else 'other')
    if r['listing'] == 'other':
        r['faults'].append('after the kill the listing is neither the old nor the new '
                           'one: ' + describe_difference(listing, old, new))
    if r['backup'] == 'other':
        r['faults'].append('after the kill the backup is neither the earlier one nor the '
                           'old listing (%d bytes)' % len(backup))
    elif r['listing'] == 'new' and r['backup'] != 'old':
        r['faults'].append('after the kill the listing is new but the backup is %s'
                           % r['backup'])
    r['left_scratch'] = sorted(n for n in SCRATCH if os.path.lexists(os.path.join(cwd, n)))
    r['left_temp'] = os.path.lexists(os.path.join(listing_dir, TEMP))
    r['left_hidden'] = hidden_files(listing_dir, cwd)
    r['left_dirs'] = slot.tool_directories()
    r['orphans'] = [command_name(c) for c in children_of(os.getpid())]

    # A child that the killed run had just made, and that has not yet become the
    # archiver, still holds the run's descriptors, its locks among them: the rerun
    # waits for it to let go before it gives up as if another run held them.
    r['unstarted_at_rerun'] = unstarted_children()

    # The rerun, to its end.
    q = start_run(G['korvane'], slot, together, slot.rerun_console)
    try:
        q.wait(G['timeout'])
    except subprocess.TimeoutExpired:
        q.kill()
        q.wait()
        r['faults'].append('the rerun took more than %.0f s' % G['timeout'])
    said = read_or_none(slot.rerun_console) or b''
    r['rerun_status'] = q.returncode
    r['rerun'] = ('nothing' if NOTHING_LINE in said else
                  'merged' if MERGE_LINE in said else 'other')
    r['restored'] = RESTORE_LINE in said
    if q.returncode != 0:
        r['faults'].append('the rerun ended with status %d: %s' % (
            q.returncode, said[-300:].decode('latin-1').replace('\r\n', ' | ')))
        if r['unstarted_at_rerun']:
            r['faults'].append(
                'when the rerun started, %d process(es) the killed run had just made were '
                'not yet the archiver (still named korvane) and held its descriptors: %s'
                % (len(r['unstarted_at_rerun']), ', '.join(
                    '%d (descriptors %s)' % (pid, ' '.join(fds))
                    for pid, fds in r['unstarted_at_rerun'])))
    after = read_or_none(os.path.join(listing_dir, LISTING))
    if after != new:
        r['faults'].append('after the rerun the listing is not the complete new one: ' +
                           describe_difference(after, old, new))
    if read_or_none(os.path.join(listing_dir, BACKUP)) != old:
        r['faults'].append('after the rerun the backup is not the old listing')
    expected = 'nothing' if r['listing'] == 'new' else 'merged'
    if q.returncode == 0 and r['rerun'] != expected:
        r['faults'].append('the rerun of a listing that was %s %s' % (
            r['listing'], {'nothing': 'found nothing to add', 'merged': 'merged again',
                           'other': 'neither merged nor found nothing to add'}[r['rerun']]))
    # The lock file of the listing stays, for the next run to lock.
    stay = {LISTING, BACKUP, '.korvane-lock-' + LISTING, '.korvane-lock'}
    left = sorted((set(os.listdir(listing_dir)) | set(os.listdir(cwd))) - stay)
    if left:
        r['faults'].append('after the rerun left behind: ' + ', '.join(left))
    r['dirs_after_rerun'] = slot.tool_directories()
    r['orphans_killed'] = reap_orphans(10)
    r['dirs_at_end'] = slot.tool_directories()
    r['dirs_contents'] = []
    for d in r['dirs_at_end']:
        top = os.path.join(slot.tmp, d)
        for parent, folders, files in os.walk(top):
            r['dirs_contents'] += [os.path.relpath(os.path.join(parent, n), top) +
                                   ('/' if n in folders else '') for n in folders + files]
            r['dirs_bytes'] = r.get('dirs_bytes', 0) + sum(
                os.lstat(os.path.join(parent, n)).st_size for n in files)
    if r['faults']:
        keep = os.path.join(G['work'], 'kill', 'faults', '%s-%d' % (plan['kind'],
                                                                   plan['index']))
        shutil.rmtree(keep, ignore_errors=True)
        shutil.copytree(slot.top, keep, symlinks=True)
        r['kept'] = keep
    return r


# ----------------------------------------------------------------------------
# Report

def summary(results, timing, old, new, todo, jobs):
    out = ['### Kills: a listing of %.1f MB (%.1f MB once complete), %d archives to '
           'import' % (len(old) / 1e6, len(new) / 1e6, todo), '',
           'A whole run alone %.2f s; %d whole runs, %d at once: %.2f s (median; the '
           'longest %.2f s), of which the merge and clean-up %.3f s (the longest %.3f s); '
           'at least %d archiver runs in a run (the most seen). Random kills drawn '
           'evenly over [0, '
           '%.2f s), kills aimed at the merge evenly over [0, %.3f s) after its first '
           'line, and drawn again when they came after the run\'s end.' % (
               timing['alone'], timing['runs'], jobs, timing['median'], timing['longest'],
               timing['median_merge'], timing['longest_merge'], timing['tools'],
               timing['total'], timing['merge']), '',
           '| Aimed at | Kills | Killed in scan / merge / clean-up | Ended first '
           '| Archiver running | After the kill: listing old / new | backup earlier / none '
           '/ old | Rerun imported / found nothing | Faults |',
           '|---|--:|--:|--:|--:|--:|--:|--:|--:|']
    # The rows of both tables: each kind of kill that was made, then all of them.
    groups = [(kind, [r for r in results if kind in ('all', r['kind'])])
              for kind in KINDS + ('all',)]
    groups = [(kind, rs) for kind, rs in groups if rs]
    for kind, rs in groups:
        def n(pred):
            return sum(1 for r in rs if pred(r))

        out.append('| %s | %d | %d / %d / %d | %d | %d | %d / %d | %d / %d / %d | %d / %d '
                   '| %d |' % (
                       kind, len(rs), n(lambda r: r['phase'] == 'scan'),
                       n(lambda r: r['phase'] == 'merge'),
                       n(lambda r: r['phase'] == 'clean-up'),
                       n(lambda r: r['phase'] == 'done'),
                       n(lambda r: r['tool_at_kill']),
                       n(lambda r: r['listing'] == 'old'),
                       n(lambda r: r['listing'] == 'new'),
                       n(lambda r: r['backup'] == 'prior'),
                       n(lambda r: r['backup'] == 'none'),
                       n(lambda r: r['backup'] == 'old'),
                       n(lambda r: r['rerun'] == 'merged'),
                       n(lambda r: r['rerun'] == 'nothing'),
                       n(lambda r: r['faults'])))
    out += ['', '### What the kills left for the next run (counted, not failed)', '',
            '| Aimed at | Scratch files | LISTING.TMP | .korvane-* files | Archivers '
            'running | Archiver dirs after the kill / after the rerun / once the '
            'archivers ended |',
            '|---|--:|--:|--:|--:|--:|']
    for kind, rs in groups:
        out.append('| %s | %d | %d | %d | %d | %d / %d / %d |' % (
            kind, sum(1 for r in rs if r['left_scratch']),
            sum(1 for r in rs if r['left_temp']),
            sum(1 for r in rs if r['left_hidden']),
            sum(1 for r in rs if r['orphans']),
            sum(1 for r in rs if r['left_dirs']),
            sum(1 for r in rs if r['dirs_after_rerun']),
            sum(1 for r in rs if r['dirs_at_end'])))
    out.append('')
    out.append('(Each column counts kills; a kill that left several files counts once.)')
    dirs = [r for r in results if r['dirs_at_end']]
    if dirs:
        removed = sum(len(set(r['left_dirs']) - set(r['dirs_after_rerun'])) for r in results)
        held = {}
        for r in dirs:
            for name in r['dirs_contents']:
                held[name] = held.get(name, 0) + 1
        out.append('Archiver directories: %d kills left %d in $TMPDIR (%d of them while an '
                   'archiver ran), holding %d entries of %.1f MB in all once the archivers '
                   'had ended (%s); the rerun removed %d.' % (
                       len(dirs), sum(len(r['dirs_at_end']) for r in dirs),
                       sum(1 for r in dirs if r['tool_at_kill']),
                       sum(held.values()), sum(r.get('dirs_bytes', 0) for r in dirs) / 1e6,
                       ', '.join('%s %d' % kv for kv in sorted(
                           held.items(), key=lambda kv: -kv[1])[:6]) or 'none',
                       removed))
    names = {}
    for r in results:
        for c in r['orphans']:
            # A child that has not yet become the archiver still bears korvane's name.
            c = 'not yet started' if c == 'korvane' else c
            names[c] = names.get(c, 0) + 1
    if names:
        out.append('Archivers still running after the kill: %s; %d had to be killed after '
                   '10 s.' % (', '.join('%s %d' % kv for kv in sorted(names.items())),
                              sum(r['orphans_killed'] for r in results)))
    redrawn = sum(r['redrawn'] for r in results)
    if redrawn:
        out.append('%d times a kill came after its run had ended (%s); it was made again '
                   'at its next moment (each such run was checked as a whole run, with its '
                   'rerun).' % (redrawn, ', '.join(
                       '%s %d' % (kind, sum(r['redrawn'] for r in results
                                            if r['kind'] == kind)) for kind in KINDS)))
    unstarted = [r for r in results if r['unstarted_at_rerun']]
    if unstarted:
        out.append('%d kills left a process that had not yet become the archiver when the '
                   'rerun was to start (it holds the killed run\'s locks for that moment).'
                   % len(unstarted))
    restored = sum(1 for r in results if r['restored'])
    if restored:
        out.append('%d reruns restored the listing from its backup.' % restored)
    return out


# ----------------------------------------------------------------------------

def parse_args():
    ap = argparse.ArgumentParser(
        description=__doc__.split('\n')[0],
        formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    ap.add_argument('--smoke', action='store_true',
                    help='N = 50, a small listing, a few kills of each kind, a private '
                    'work directory')
    ap.add_argument('--korvane', default=os.environ.get(
        'KORVANE', os.path.join(REPO, 'build', 'korvane')),
        help='the program (default $KORVANE, else %(default)s)')
    ap.add_argument('--random', type=int, help='kills at random moments (default 200; '
                    'smoke 4)')
    ap.add_argument('--merge', type=int, help='kills aimed at the merge (default 100; '
                    'smoke 4)')
    ap.add_argument('--tool', type=int, help='kills while an archiver runs (default 20; '
                    'smoke 2; none on a ZIP-only area)')
    ap.add_argument('--repeat', action='append', default=[], metavar='KIND:I',
                    help='only the kill I of KIND (random, merge, tool), as a run '
                    'with the same --seed drew it; may be given more than once')
    ap.add_argument('--seed', type=int, default=1, help='of the kill moments')
    ap.add_argument('--each', action='store_true', help='print a line for each kill')
    ap.add_argument('--n', type=int, help='archives in the area (default 5000; smoke 50)')
    ap.add_argument('--mix', choices=sorted(make_area.MIXES), default='tools')
    ap.add_argument('--area-seed', type=int, default=1)
    ap.add_argument('--foreign', type=int, help='entries of files not in the area '
                    '(default 42000, a listing of about 30 MB; smoke 1000)')
    ap.add_argument('--jobs', type=int, default=4, help='runs at once (default 4)')
    ap.add_argument('--work', help='cache and scratch directory (default %s; smoke: a '
                    'fresh one, removed at the end)' % make_area.DEFAULT_WORK)
    ap.add_argument('--keep', action='store_true', help='smoke: keep the work directory')
    ap.add_argument('--timeout', type=float, help='seconds per run (default 120; smoke 20)')
    a = ap.parse_args()
    a.n = a.n or (50 if a.smoke else 5000)
    a.foreign = a.foreign if a.foreign is not None else (1000 if a.smoke else 42000)
    a.random = a.random if a.random is not None else (4 if a.smoke else 200)
    a.merge = a.merge if a.merge is not None else (4 if a.smoke else 100)
    a.tool = a.tool if a.tool is not None else (2 if a.smoke else 20)
    a.timeout = a.timeout or (20 if a.smoke else 120)
    a.jobs = max(1, a.jobs)
    repeat = []
    for item in a.repeat:
        kind, _, index = item.partition(':')
        if kind not in KINDS or not index.isdigit():
            ap.error('--repeat wants KIND:I with KIND one of %s' % ', '.join(KINDS))
        repeat.append((kind, int(index)))
    a.repeat = repeat
    return a


def setup(a):
    if not os.access(a.korvane, os.X_OK):
        raise SetupError('--korvane: %s is not an executable program' % a.korvane)
    a.korvane = os.path.abspath(a.korvane)
    problem = bench_run.work_problem(a.work)
    if problem:
        raise SetupError(problem)
    missing = make_area.missing_tools(a.mix) + [
        t for t in bench_run.EXTRACTORS[a.mix] if shutil.which(t) is None]
    if missing and a.smoke and a.mix != 'zip':
        print('kill test: not installed: %s; using a ZIP-only area' % ', '.join(missing),
              file=sys.stderr)
        a.mix = 'zip'
    elif missing:
        raise SetupError('%s area: not installed: %s' % (a.mix, ', '.join(missing)))
    if a.mix == 'zip':
        a.tool = 0
    area = bench_run.area_for(argparse.Namespace(seed=a.area_seed, work=a.work, jobs=None),
                              a.n, a.mix)
    return area


def main():
    a = parse_args()
    own_work = bench_run.choose_work(a, 'kvk')
    started = time.time()
    try:
        area = setup(a)
        print('kill test: making the listing...', file=sys.stderr, flush=True)
        old, prior, derived, todo, manifest = kill_listing(area, a.foreign, a.work)
        G.update(files=os.path.join(area, 'files') + '/', work=a.work, korvane=a.korvane,
                 timeout=a.timeout, old=old, prior=prior)
        slot = Slot(a.work, a.jobs)  # the measuring slot, apart from the workers'
        # Two whole runs alone, one in each layout, must write the complete listing.
        print('kill test: whole runs...', file=sys.stderr, flush=True)
        new = old + derived
        for together in (False, True):
            slot.reset(together, old, prior)
            alone = watch_whole_run(a.korvane, slot, together, a.timeout)
            got = read_or_none(os.path.join(slot.layout(together)[0], LISTING))
            if got != new:
                raise SetupError('a whole run did not write the complete listing: ' +
                                 describe_difference(got, old, new))
        shutil.rmtree(slot.top)
        G['new'] = new
        ctx = multiprocessing.get_context('fork')
        slots = ctx.Queue()
        for k in range(a.jobs):
            slots.put(k)
        results = []
        with ctx.Pool(a.jobs, initializer=init_worker, initargs=(slots,)) as pool:
            # The kills' moments come from whole runs timed as the kills run: as many at
            # once.
            measured = pool.map(measure_once, range(2 * a.jobs), chunksize=1)
            # Beyond the longest run and the longest merge: while the kills run, a run
            # here takes up to a fifth longer than the slowest of those timed before.
            timing = {k: MARGIN * max(m[k] for m in measured) for k in measured[0]}
            timing['longest'] = max(m['total'] for m in measured)
            timing['longest_merge'] = max(m['merge'] for m in measured)
            timing['median'] = statistics.median(m['total'] for m in measured)
            timing['median_merge'] = statistics.median(m['merge'] for m in measured)
            # Every run starts the same archivers, but a look every POLL misses one that
            # ends at once (above all under load): the most seen is the closest count.
            timing['tools'] = max(m['tools'] for m in measured)
            timing['alone'] = alone['total']
            timing['runs'] = len(measured)
            if a.tool and timing['tools'] == 0:
                raise SetupError('no archiver run was seen in a whole run')
            if a.repeat:
                plans = [plan_of(kind, i, a.seed, timing) for kind, i in a.repeat]
            else:
                plans = [plan_of(kind, i, a.seed, timing)
                         for kind, count in (('random', a.random), ('merge', a.merge),
                                             ('tool', a.tool))
                         for i in range(count)]
            print('kill test: %d kills, %d at once...' % (len(plans), a.jobs),
                  file=sys.stderr, flush=True)
            for r in pool.imap_unordered(kill_once, plans):
                results.append(r)
                if len(results) % 50 == 0:
                    print('  %d kills done, %d with a fault' % (
                        len(results), sum(1 for x in results if x['faults'])),
                        file=sys.stderr, flush=True)
        files = sorted(os.listdir(os.path.join(area, 'files')))
        if files != sorted(item['name'] for item in manifest['archives']):
            raise SetupError('the file area changed: it holds %d files, not the %d '
                             'archives' % (len(files), len(manifest['archives'])))
    except SetupError as e:
        print('kill test: %s' % e, file=sys.stderr)
        return 2
    finally:
        if own_work and not a.keep:
            shutil.rmtree(a.work, ignore_errors=True)
        else:
            for k in range(a.jobs + 1):
                shutil.rmtree(os.path.join(a.work, 'kill', 's%d' % k), ignore_errors=True)

    results.sort(key=lambda r: (KINDS.index(r['kind']), r['index']))
    if a.each:
        print('kind index layout moment killed_after_s archives_done phase listing backup '
              'rerun redrawn')
        for r in results:
            print('%s %d %s %s %s %d %s %s %s %s %d' % (
                r['kind'], r['index'], 'together' if r['together'] else 'apart',
                '%.4f' % r['delay'] if 'delay' in r else 'archiver:%d' % r['tool'],
                '%.4f' % r['at'] if 'at' in r else '-', r['done_archives'], r['phase'],
                r['listing'], r['backup'], r['rerun'], r['redrawn']))
        print()
    print('\n'.join(summary(results, timing, old, new, todo, a.jobs)))
    faulty = [r for r in results if r['faults']]
    if faulty:
        print('\nFAILED: %d of %d kills found a fault:' % (len(faulty), len(results)),
              file=sys.stderr)
        for r in faulty:
            moment = ('delay %.4f s' % r['delay'] if 'delay' in r else
                      'archiver run %d' % r['tool'])
            if r['redrawn']:
                moment += ', moment %d drawn' % (r['redrawn'] + 1)
            print('  %s %d (%s, listing %s, killed in %s; repeat with --seed %d --repeat '
                  '%s:%d)' % (r['kind'], r['index'], moment,
                              'in the current directory' if r['together'] else 'apart',
                              r['phase'], a.seed, r['kind'], r['index']), file=sys.stderr)
            for f in r['faults']:
                print('    ' + f, file=sys.stderr)
            if 'kept' in r and not own_work:
                print('    files kept in ' + r['kept'], file=sys.stderr)
        return 1
    print('\nEvery kill left the old or the complete new listing, and every rerun the '
          'complete new one (%d kills, %.0f s).' % (len(results), time.time() - started),
          file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())
