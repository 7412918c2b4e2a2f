#!/usr/bin/env python3
"""Runs the benchmarks of scripts/bench and prints their table.

  run_bench.py BIN SITE BASEURL

BIN holds the Release binaries, SITE the inputs of make_fixtures.py, served
at BASEURL. Each pair of commands is run in turn several times; the table
gives the median wall time of each, their ratio, the peak resident memory
(of the command and every process it waited for) and the target.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BIN, SITE, BASE = sys.argv[1], sys.argv[2], sys.argv[3].rstrip("/")
SCRATCH = tempfile.mkdtemp(prefix="tesseld-bench-")


def run(command, env=None):
    """Runs a command; gives its wall time in seconds and peak memory in MiB.

    The peak comes from /usr/bin/time, a small process: a child forked from
    this one would start from this interpreter's peak, not from its own.
    """
    report = os.path.join(SCRATCH, "peak")
    start = time.monotonic()
    status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env).returncode
    elapsed = time.monotonic() - start
    if status != 0:
        raise SystemExit("failed (exit %d): %s" % (status, " ".join(command)))
    with open(report, encoding="ascii") as text:
        peak_kib = int(text.read().split()[-1])
    return elapsed, peak_kib / 1024.0


def fresh_data_dir():
    path = tempfile.mkdtemp(dir=SCRATCH, prefix="notesdata-")
    env = dict(os.environ, NOTESDATA=path)
    subprocess.run([BIN + "/tesseldb", "init", "--user", "CN=Bench User/O=Quorvane"], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return path, env


def tesseld(manifest_url):
    """A command that builds a new database from the manifest, in a new data directory."""
    def prepared():
        path, env = fresh_data_dir()
        return [BIN + "/tesseld", "Local", "bench.nsf", manifest_url], env, path
    return prepared


def update_of(template, manifest_url):
    """An update run of the manifest on a copy of the data directory template."""
    def prepared():
        path = tempfile.mkdtemp(dir=SCRATCH, prefix="notesdata-")
        shutil.rmtree(path)
        shutil.copytree(template, path)
        return [BIN + "/tesseld", "Local", "bench.nsf", manifest_url, "-U"], dict(os.environ, NOTESDATA=path), path
    return prepared


def requests_of(command, env):
    """The resources a run loads (one KVR7004I each, at -V): its requests."""
    out = subprocess.run(command + ["-V"], env=env, check=True, capture_output=True, text=True).stdout
    return sum(1 for line in out.splitlines() if line.startswith("KVR7004I: "))


def fixed(command):
    return lambda: (command, None, None)


def pair(first, second, rounds):
    """Alternates two commands; gives (median time, peak memory) of each."""
    results = ([], [], [], [])
    for _ in range(rounds):
        for index, make in ((0, first), (1, second)):
            command, env, path = make()
            elapsed, peak = run(command, env)
            results[index].append(elapsed)
            results[index + 2].append(peak)
            if path:
                shutil.rmtree(path, ignore_errors=True)
    return (statistics.median(results[0]), max(results[2])), (statistics.median(results[1]), max(results[3]))


ROWS = []


def row(name, ours, theirs, tool, target, met):
    ROWS.append((name, "%.3f s" % ours[0], "%.3f s" % theirs[0], "%.2f" % (ours[0] / theirs[0]),
                 "%.1f" % ours[1], "%.1f" % theirs[1], tool, target, "yes" if met else "NO"))


def pipeline(url):
    return fixed(["bash", "-c", "curl -s '%s' | xmllint --stream --noout -" % url])


def main():
    rounds = int(os.environ.get("BENCH_ROUNDS", "3"))

    # 1. Streaming import of one great element.
    import_peak = {}
    import_time = {}
    for mib in (256, 1024):
        dxl = "%s/big/element-%d.dxl" % (BASE, mib)
        ours, theirs = pair(tesseld("%s/big/manifest-%d.xml" % (BASE, mib)), pipeline(dxl), rounds)
        import_peak[mib] = ours[1]
        import_time[mib] = ours[0]
        if mib == 256:
            row("import 256 MiB element", ours, theirs, "curl, xmllint --stream", "time <= 1.0x, peak <= 64 MiB",
                ours[0] <= theirs[0] and ours[1] <= 64)
        else:
            row("import 1 GiB element", ours, theirs, "curl, xmllint --stream", "peak within 10% of 256 MiB's",
                ours[1] <= import_peak[256] * 1.1)

    # 2. Manifest loading.
    manifest = SITE + "/manifest/manifest-65536.xml"
    size_mib = os.path.getsize(manifest) / float(1 << 20)
    ours, theirs = pair(fixed([BIN + "/bench_manifest_load", manifest]),
                        fixed(["xmllint", "--stream", "--noout", manifest]), max(rounds, 5))
    row("load manifest of 65,536 elements (%.1f MiB)" % size_mib, ours, theirs, "xmllint --stream",
        "time <= 0.5x, peak <= %.1f MiB" % (3 * size_mib), ours[0] <= 0.5 * theirs[0] and ours[1] <= 3 * size_mib)

    # 3. Many small elements.
    per_element = {}
    for count in (1024, 16384):
        ours, theirs = pair(tesseld("%s/many/manifest-%d.xml" % (BASE, count)),
                            fixed(["curl", "-s", "-o", "/dev/null", "-K", "%s/many/curl-%d.txt" % (SITE, count)]),
                            rounds)
        per_element[count] = ours[0] / count
        target = "time <= 2x"
        met = ours[0] <= 2 * theirs[0]
        if count == 16384:
            growth = per_element[16384] / per_element[1024]
            target += ", per element <= 1.2x 1,024's (%.2fx)" % growth
            met = met and growth <= 1.2
        row("apply %d small elements" % count, ours, theirs, "curl, one process", target, met)

    # 4. An update of an unchanged design pinned by digests, beside the full
    # update it replaces (the same design without digests), both on the
    # database a creating run of the pinned design made.
    pinned = "%s/many/manifest-1024-pinned.xml" % BASE
    template, env = fresh_data_dir()
    subprocess.run([BIN + "/tesseld", "Local", "bench.nsf", pinned], env=env, check=True, stdout=subprocess.DEVNULL)
    ours, theirs = pair(update_of(template, pinned), update_of(template, "%s/many/manifest-1024.xml" % BASE), rounds)
    command, env, path = update_of(template, pinned)()
    requests = requests_of(command, env)
    shutil.rmtree(path, ignore_errors=True)
    row("-U of an unchanged design of 1,024 elements (%d request)" % requests, ours, theirs,
        "the full -U without digests", "time <= 0.05x, 1 request", ours[0] <= 0.05 * theirs[0] and requests == 1)

    # 5. Search in great design collections.
    report = os.path.join(SCRATCH, "search.json")
    subprocess.run([BIN + "/bench_find_design_element", "--benchmark_out=" + report, "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(report, encoding="utf-8") as text:
        results = json.load(text)["benchmarks"]
    times = {}
    for result in results:
        times[int(result["name"].split("/")[1])] = result["real_time"]
    growth = times[100000] / times[10000]
    ROWS.append(("FindDesignElement, 100,000 notes", "%.1f us" % times[100000], "%.1f us at 10,000" % times[10000],
                 "%.2f" % growth, "-", "-", "Google Benchmark", "<= 50 us, within 20% of 10,000's",
                 "yes" if times[100000] <= 50 and growth <= 1.2 else "NO"))

    # 6. The physical limits: what curl alone reaches on loopback.
    big = SITE + "/big/element-1024.dxl"
    size = os.path.getsize(big)
    alone = statistics.median(run(["curl", "-s", "-o", "/dev/null", "%s/big/element-1024.dxl" % BASE])[0]
                              for _ in range(rounds))
    small = statistics.median(run(["curl", "-s", "-o", "/dev/null", "-K", SITE + "/many/curl-16384.txt"])[0]
                              for _ in range(rounds))
    limits = [("curl alone, 1 GiB body", "%.0f MiB/s" % (size / alone / (1 << 20))),
              ("tesseld importing the 1 GiB element", "%.0f MiB/s" % (size / import_time[1024] / (1 << 20))),
              ("curl alone, 16,384 small bodies", "%.0f requests/s" % (16384 / small)),
              ("tesseld applying 16,384 small elements", "%.0f elements/s" % (1 / per_element[16384]))]

    header = ("measure", "tesseld", "tool", "ratio", "peak MiB", "tool MiB", "tool", "target", "met")
    widths = [max(len(str(r[i])) for r in ROWS + [header]) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in ROWS:
        print(line(r))
    print()
    print("Limits of this machine in this run:")
    for name, value in limits:
        print("- %s: %s" % (name, value))
    shutil.rmtree(SCRATCH, ignore_errors=True)


if __name__ == "__main__":
    main()
