#!/usr/bin/env python3
"""The benchmark of korvane-areas: AREAS file areas of N archives each, run with
--jobs 1 and with --jobs 4, each run's read-ahead set to 1 (KORVANE_READ_AHEAD=1).

Every area (B:\\DIRnnn and B:\\FILESnnn, drive B the run's folder) holds hard links to
the archives of one area that make_area.py makes (and keeps), so that the areas cost
no disk; each has a listing of its own, empty at the start, and a run starts from
fresh copies. It prints the time of each
run and the speed-up; on a machine whose process may use at least 4 CPUs, a speed-up
below 2.5 fails (status 1), elsewhere the figure is only reported. Both runs must give
every area the same listing.

Usage: areas_bench.py --korvane-areas PATH --korvane PATH [--areas 200] [--n 50]
                      [--smoke] [--work DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_area  # noqa: E402


def build(root, source, areas):
    lines = []
    for i in range(areas):
        files = os.path.join(root, 'files%03d' % i)
        os.makedirs(files)
        for name in sorted(os.listdir(source)):
            os.link(os.path.join(source, name), os.path.join(files, name))
        open(os.path.join(root, 'DIR%03d' % i), 'wb').close()
        # On drive B, so that korvane's command lines stay within their 124 characters.
        lines.append('B:\\DIR%03d B:\\FILES%03d\n' % (i, i))
    with open(os.path.join(root, 'areas'), 'w') as f:
        f.writelines(lines)


def listings(root, areas):
    out = []
    for i in range(areas):
        with open(os.path.join(root, 'DIR%03d' % i), 'rb') as f:
            out.append(f.read())
    return out


def run(args, root, jobs):
    env = dict(os.environ, KORVANE_READ_AHEAD='1')
    start = time.monotonic()
    done = subprocess.run([args.korvane_areas, '--areas', os.path.join(root, 'areas'),
                           '--drive', 'B=' + root, '--korvane', args.korvane,
                           '--jobs', str(jobs), '--quiet'],
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, env=env)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        sys.exit('areas_bench: --jobs %d ended with status %d:\n%s'
                 % (jobs, done.returncode, done.stdout.decode(errors='replace')))
    return seconds


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--korvane-areas', required=True)
    ap.add_argument('--korvane', required=True)
    ap.add_argument('--areas', type=int, default=200)
    ap.add_argument('--n', type=int, default=50, help='archives per area')
    ap.add_argument('--smoke', action='store_true',
                    help='8 areas of 5 archives, no judgement: that it runs')
    ap.add_argument('--work', default=make_area.DEFAULT_WORK)
    args = ap.parse_args()
    if args.smoke:
        args.areas, args.n = 8, 5
    area = make_area.make_area(n=args.n, mix='zip', work=args.work)
    source = os.path.join(area, 'files')
    cpus = len(os.sched_getaffinity(0))
    seconds = {}
    results = {}
    for jobs in (1, 4):
        root = tempfile.mkdtemp(prefix='areas_bench_', dir=args.work)
        try:
            build(root, source, args.areas)
            seconds[jobs] = run(args, root, jobs)
            results[jobs] = listings(root, args.areas)
        finally:
            shutil.rmtree(root)
    if results[1] != results[4]:
        sys.exit('areas_bench: --jobs 1 and --jobs 4 gave different listings')
    speedup = seconds[1] / seconds[4] if seconds[4] > 0 else float('inf')
    print('areas_bench: %d areas x %d archives, %d CPUs: --jobs 1 %.2f s, --jobs 4 '
          '%.2f s, speed-up %.2f' % (args.areas, args.n, cpus, seconds[1], seconds[4],
                                      speedup))
    if not args.smoke and cpus >= 4 and speedup < 2.5:
        print('areas_bench: FAIL: the speed-up is below 2.5 on %d CPUs' % cpus)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
