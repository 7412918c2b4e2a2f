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


def start_server(delay_ms, log):
    """A static server of SITE that waits delay_ms before each answer and logs every request; (process, base URL)."""
    server = subprocess.Popen([BIN + "/bench_static_server", SITE, str(delay_ms), log], stdout=subprocess.PIPE)
    port = int(server.stdout.readline())
    return server, "http://127.0.0.1:%d" % port


def write_latency_inputs(base, name, count=1024):
    """The 1,024 small forms named under base: a manifest in SITE and a curl list in SCRATCH."""
    urls = ["%s/many/%05d.dxl" % (base, i) for i in range(count)]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<DESIGNMANIFEST NAME="Many" VERSION="1.0">']
    for s in range(count // 64):
        lines.append('<DESIGNSET NAME="Set %03d">' % s)
        for i in range(s * 64, (s + 1) * 64):
            lines += ['<DESIGNELEMENT NAME="Form %05d" TYPE="FORM">' % i, urls[i], "</DESIGNELEMENT>"]
        lines.append("</DESIGNSET>")
    lines.append("</DESIGNMANIFEST>")
    with open(os.path.join(SITE, "many", "latency-%s.xml" % name), "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")
    listing = os.path.join(SCRATCH, "curl-%s.txt" % name)
    with open(listing, "w", encoding="ascii") as out:
        for url in urls:
            out.write('url = "%s"\n' % url)
    return listing


def tesseld_window(manifest_url, window):
    """tesseld building a new database with the downloads ahead set to window (FetchAhead in notes.ini)."""
    def prepared():
        path, env = fresh_data_dir()
        with open(os.path.join(path, "notes.ini"), "a", encoding="ascii") as ini:
            ini.write("FetchAhead=%d\n" % window)
        return [BIN + "/tesseld", "Local", "bench.nsf", manifest_url], env, path
    return prepared


def median_run(make, rounds):
    times = []
    for _ in range(rounds):
        command, env, path = make()
        times.append(run(command, env)[0])
        if path:
            shutil.rmtree(path, ignore_errors=True)
    return statistics.median(times)


def in_flight(log, skip, slices=10):
    """The most requests the server held at once in each tenth of a run, from its log past line skip."""
    with open(log, encoding="ascii") as text:
        spans = [tuple(int(v) for v in line.split()) for line in list(text)[skip:] if line.strip()]
    if not spans:
        return []
    first, last = min(s for s, _ in spans), max(e for _, e in spans)
    width = max(1, (last - first) // slices)
    events = sorted([(s, 1) for s, _ in spans] + [(e, -1) for _, e in spans], key=lambda x: (x[0], x[1]))
    peaks, level = [0] * slices, 0
    for when, step in events:
        level += step
        index = min(slices - 1, (when - first) // width)
        peaks[index] = max(peaks[index], level)
    return peaks


def latency_rows(rounds):
    """Tesseld (window 16) over 1,024 small forms from a server that waits D ms, beside curl."""
    file_manifest = os.path.join(SCRATCH, "latency-file.xml")
    with open(os.path.join(SITE, "many", "manifest-1024.xml"), encoding="ascii") as text:
        content = text.read().replace(BASE + "/many/", "file://" + SITE + "/many/")
    with open(file_manifest, "w", encoding="ascii") as out:
        out.write(content)
    from_files = median_run(tesseld_window("file://" + file_manifest, 16), rounds)
    timelines = {}
    for delay in (0, 5, 20, 50):
        log = os.path.join(SCRATCH, "requests-%d.log" % delay)
        server, base = start_server(delay, log)
        try:
            listing = write_latency_inputs(base, str(delay))
            manifest = "%s/many/latency-%d.xml" % (base, delay)
            ours = median_run(tesseld_window(manifest, 16), rounds)
            # One more run alone in the log for its timeline.
            with open(log, encoding="ascii") as text:
                before = sum(1 for _ in text)
            median_run(tesseld_window(manifest, 16), 1)
            timelines[delay] = in_flight(log, before)
            off = median_run(tesseld_window(manifest, 0), rounds if delay <= 5 else 1)
            parallel = median_run(fixed(["curl", "-s", "-o", "/dev/null", "--parallel", "--parallel-max", "16",
                                         "-K", listing]), rounds)
            sequential = median_run(fixed(["curl", "-s", "-o", "/dev/null", "-K", listing]),
                                    rounds if delay <= 5 else 1)
        finally:
            server.terminate()
            server.wait()
        bound = 1.3 * (parallel + from_files)
        if delay == 0:
            target, met = "no slower than FetchAhead=0", ours <= off
        else:
            target, met = "<= 1.3 x (parallel curl + file:// import) = %.3f s" % bound, ours <= bound
        ROWS.append(("apply 1,024 small elements, %d ms a request" % delay, "%.3f s" % ours,
                     "%.3f s / %.3f s" % (parallel, sequential), "%.2f" % (ours / parallel), "-", "-",
                     "curl --parallel-max 16 / one connection", target + "; FetchAhead=0: %.3f s" % off,
                     "yes" if met else "NO"))
    return from_files, timelines


def main():
    rounds = int(os.environ.get("BENCH_ROUNDS", "3"))
    if os.environ.get("BENCH_ONLY", "") == "latency":
        from_files, timelines = latency_rows(rounds)
        print_table()
        print_latency(from_files, timelines)
        shutil.rmtree(SCRATCH, ignore_errors=True)
        return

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

    # 4. Export beside applying the same design from file:// URLs: the
    # 16,384 forms applied once, exported once to a folder whose file://
    # manifest each application reads; then each export writes a new folder.
    source, source_env = fresh_data_dir()
    subprocess.run([BIN + "/tesseld", "Local", "bench.nsf", "%s/many/manifest-16384.xml" % BASE], env=source_env,
                   check=True, stdout=subprocess.DEVNULL)
    published = os.path.join(SCRATCH, "published")
    subprocess.run([BIN + "/tesseldb", "export", "bench.nsf", published], env=source_env, check=True,
                   stdout=subprocess.DEVNULL)
    def export():
        target = tempfile.mkdtemp(dir=SCRATCH, prefix="export-")
        os.rmdir(target)
        return [BIN + "/tesseldb", "export", "bench.nsf", target], source_env, target

    ours, theirs = pair(export, tesseld("file://%s/manifest.xml" % published), rounds)
    row("export 16,384 elements", ours, theirs, "tesseld from file:// URLs", "time <= 2x, peak <= the apply's",
        ours[0] <= 2 * theirs[0] and ours[1] <= theirs[1])
    shutil.rmtree(source, ignore_errors=True)

    # 5. An update of an unchanged design pinned by digests, beside the full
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

    # 6. Search in great design collections.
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

    # 7. The physical limits: what curl alone reaches on loopback.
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

    # 8. Latency: a distant server, the downloads ahead.
    from_files, timelines = latency_rows(rounds)

    print_table()
    print()
    print("Limits of this machine in this run:")
    for name, value in limits:
        print("- %s: %s" % (name, value))
    print_latency(from_files, timelines)
    shutil.rmtree(SCRATCH, ignore_errors=True)


def print_table():
    header = ("measure", "tesseld", "tool", "ratio", "peak MiB", "tool MiB", "tool", "target", "met")
    widths = [max(len(str(r[i])) for r in ROWS + [header]) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in ROWS:
        print(line(r))


def print_latency(from_files, timelines):
    print()
    print("Tesseld importing the 1,024 forms from file:// URLs: %.3f s" % from_files)
    print("Requests in flight at the server (most at once, in each tenth of the run, FetchAhead=16):")
    for delay, peaks in sorted(timelines.items()):
        print("- %d ms: %s" % (delay, " ".join(str(p) for p in peaks)))


if __name__ == "__main__":
    main()
