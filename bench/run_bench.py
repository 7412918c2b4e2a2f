#!/usr/bin/env python3
"""Runs the benchmarks of scripts/bench and prints their table.

  run_bench.py BIN SITE BASEURL

BIN holds the Release binaries, SITE the inputs of make_fixtures.py, served
at BASEURL. The commands of each measure are alternated (A B A B ..., or
A B C A B C ... for more) for BENCH_ROUNDS rounds, at least 5; the table
gives each command's minimum, median and maximum wall time, the ratio of
the medians, the peak resident memory (of the command and every process it
waited for, the highest of its rounds) and the target.

The measures are a table of groups (GROUPS); BENCH_ONLY names the groups to
run, separated by commas (all when unset).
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
MIN_ROUNDS = 5


def run(command, env=None):
    """Runs a command; gives its wall time in seconds, peak memory in MiB and
    the MiB it wrote to file systems.

    Both come from /usr/bin/time, a small process: a child forked from this
    one would start from this interpreter's peak, not from its own. What was
    written is the file system outputs (blocks of 512 bytes) of the command
    and its children.
    """
    report = os.path.join(SCRATCH, "peak")
    start = time.monotonic()
    status = subprocess.run(["/usr/bin/time", "-f", "%M %O", "-o", report] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env).returncode
    elapsed = time.monotonic() - start
    if status != 0:
        raise SystemExit("failed (exit %d): %s" % (status, " ".join(command)))
    with open(report, encoding="ascii") as text:
        peak_kib, outputs = (int(field) for field in text.read().split()[-2:])
    return elapsed, peak_kib / 1024.0, outputs * 512.0 / (1 << 20)


class Sample:
    """The wall times of one command's rounds and its highest peak."""

    def __init__(self):
        self.times = []
        self.peak = 0.0
        self.written = 0.0

    def add(self, elapsed, peak, written):
        self.times.append(elapsed)
        self.peak = max(self.peak, peak)
        self.written = max(self.written, written)

    @property
    def median(self):
        return statistics.median(self.times)

    def spread(self, scale=1.0, unit="s", digits=3):
        """'min / median / max' of the times, each multiplied by scale."""
        form = "%%.%df" % digits
        values = (min(self.times) * scale, self.median * scale, max(self.times) * scale)
        return " / ".join(form % v for v in values) + " " + unit


def alternate(makers, rounds):
    """Runs the prepared commands in turn, rounds times over; a Sample of each."""
    samples = [Sample() for _ in makers]
    for _ in range(rounds):
        for sample, make in zip(samples, makers):
            command, env, path = make()
            sample.add(*run(command, env))
            if path:
                shutil.rmtree(path, ignore_errors=True)
    return samples


def fresh_data_dir():
    path = tempfile.mkdtemp(dir=SCRATCH, prefix="notesdata-")
    env = dict(os.environ, NOTESDATA=path)
    subprocess.run([BIN + "/tesseldb", "init", "--user", "CN=Bench User/O=Quorvane"], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return path, env


def tesseld(manifest_url, window=None):
    """A command that builds a new database from the manifest, in a new data
    directory; window sets FetchAhead in its notes.ini."""
    def prepared():
        path, env = fresh_data_dir()
        if window is not None:
            with open(os.path.join(path, "notes.ini"), "a", encoding="ascii") as ini:
                ini.write("FetchAhead=%d\n" % window)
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


def curl_list(listing):
    return fixed(["curl", "-s", "-o", "/dev/null", "-K", listing])


def pipeline(url):
    return fixed(["bash", "-c", "curl -s '%s' | xmllint --stream --noout -" % url])


ROWS = []
# What one group measured that another reports (the limits of the machine).
FOUND = {}


def row(name, ours, theirs, tool, target, met):
    """A row of two Samples: their spreads, the ratio of their medians, their peaks."""
    ROWS.append((name, ours.spread(), theirs.spread(), "%.2f" % (ours.median / theirs.median),
                 "%.1f" % ours.peak, "%.1f" % theirs.peak, tool, target, verdict(met)))


def verdict(met):
    return "-" if met is None else "yes" if met else "NO"


def great_rows(rounds):
    """One great element, imported as it streams in, beside downloading and parsing it."""
    peaks = {}
    for mib in (256, 1024):
        dxl = "%s/big/element-%d.dxl" % (BASE, mib)
        ours, theirs = alternate([tesseld("%s/big/manifest-%d.xml" % (BASE, mib)), pipeline(dxl)], rounds)
        peaks[mib] = ours.peak
        FOUND["great-%d" % mib] = ours.median
        if mib == 256:
            row("one element of 256 MiB", ours, theirs, "curl \\| xmllint --stream", "time <= 1.0x, peak <= 64 MiB",
                ours.median <= theirs.median and ours.peak <= 64)
            # Its items' values come to 225 MiB: written once, that is what a run writes.
            ROWS.append(("written to the disk by it (the most of its rounds)", "%.0f MiB" % ours.written, "-", "-",
                         "-", "-", "/usr/bin/time's file system outputs", "-", "-"))
        else:
            row("one element of 1 GiB", ours, theirs, "curl \\| xmllint --stream", "peak within 10% of 256 MiB's",
                ours.peak <= peaks[256] * 1.1)


def manifest_rows(rounds):
    manifest = SITE + "/manifest/manifest-65536.xml"
    size_mib = os.path.getsize(manifest) / float(1 << 20)
    ours, theirs = alternate([fixed([BIN + "/bench_manifest_load", manifest]),
                              fixed(["xmllint", "--stream", "--noout", manifest])], rounds)
    row("manifest of 65,536 elements (%.1f MiB)" % size_mib, ours, theirs, "xmllint --stream",
        "time <= 0.5x, peak <= 20 MiB", ours.median <= 0.5 * theirs.median and ours.peak <= 20)


def log_pages(manifest_url):
    """The pages a run of tesseld on the manifest writes to the databases' logs."""
    path, env = fresh_data_dir()
    result = subprocess.run([BIN + "/bench_log_pages", "Local", "bench.nsf", manifest_url], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    shutil.rmtree(path, ignore_errors=True)
    if result.returncode != 0:
        raise SystemExit("failed (exit %d): bench_log_pages %s" % (result.returncode, manifest_url))
    return int(result.stderr.strip().splitlines()[-1].split(":")[1])


def file_manifest(count):
    """The manifest of the first count small forms, naming them by file:// URLs."""
    path = os.path.join(SCRATCH, "file-%d.xml" % count)
    with open(os.path.join(SITE, "many", "manifest-%d.xml" % count), encoding="ascii") as text:
        content = text.read().replace(BASE + "/many/", "file://" + SITE + "/many/")
    with open(path, "w", encoding="ascii") as out:
        out.write(content)
    return "file://" + path


def small_rows(rounds):
    """Many small forms: over loopback beside curl, the HTTP share, the import alone, growth."""
    listing = "%s/many/curl-1024.txt" % SITE
    loopback, curl, files, fetch = alternate([
        tesseld("%s/many/manifest-1024.xml" % BASE), curl_list(listing), tesseld(file_manifest(1024)),
        fixed([BIN + "/bench_loader_fetch", listing])], rounds)
    row("1,024 small forms, loopback", loopback, curl, "curl -K, one process", "time <= 2x",
        loopback.median <= 2 * curl.median)
    row("the same, HTTP only (the loader reads each body, no import)", fetch, curl, "curl -K, one process",
        "-", None)
    ROWS.append(("importing them from file:// URLs", files.spread(1000.0 / 1024, "ms an element"), "-", "-",
                 "%.1f" % files.peak, "-", "-", "<= 0.25 ms an element", verdict(files.median / 1024 <= 0.25e-3)))

    one = log_pages("%s/many/manifest-1.xml" % BASE)
    many = log_pages("%s/many/manifest-1024.xml" % BASE)
    pages = (many - one) / 1023.0
    ROWS.append(("pages written to the log per element commit", "%.1f" % pages, "-", "-", "-", "-",
                 "(pages of 1,024 elements - pages of 1) / 1,023", "<= 6", verdict(pages <= 6)))

    per_element = {1024: loopback.median / 1024}
    for count in (16384, 65536):
        ours, theirs = alternate([tesseld("%s/many/manifest-%d.xml" % (BASE, count)),
                                  curl_list("%s/many/curl-%d.txt" % (SITE, count))], rounds)
        row("%s small forms, loopback" % format(count, ","), ours, theirs, "curl -K, one process", "time <= 2x",
            ours.median <= 2 * theirs.median)
        per_element[count] = ours.median / count
    FOUND["small-16384"] = per_element[16384]
    for count in (16384, 65536):
        growth = per_element[count] / per_element[1024]
        ROWS.append(("time per element, %s vs 1,024" % format(count, ","), "%.3f ms" % (per_element[count] * 1e3),
                     "%.3f ms" % (per_element[1024] * 1e3), "%.2f" % growth, "-", "-", "medians of the rows above",
                     "<= 1.05", verdict(growth <= 1.05)))


def export_rows(rounds):
    """Export beside applying the same design from file:// URLs: the 16,384
    forms applied once, exported once to a folder whose file:// manifest each
    application reads; then each export writes a new folder."""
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

    ours, theirs = alternate([export, tesseld("file://%s/manifest.xml" % published)], rounds)
    row("export 16,384 elements", ours, theirs, "tesseld from file:// URLs", "time <= 2x, peak <= the apply's",
        ours.median <= 2 * theirs.median and ours.peak <= theirs.peak)
    shutil.rmtree(source, ignore_errors=True)


def unchanged_rows(rounds):
    """An update of an unchanged design pinned by digests, beside the full
    update it replaces (the same design without digests), both on the
    database a creating run of the pinned design made."""
    pinned = "%s/many/manifest-1024-pinned.xml" % BASE
    template, env = fresh_data_dir()
    subprocess.run([BIN + "/tesseld", "Local", "bench.nsf", pinned], env=env, check=True, stdout=subprocess.DEVNULL)
    ours, theirs = alternate([update_of(template, pinned), update_of(template, "%s/many/manifest-1024.xml" % BASE)],
                             rounds)
    command, env, path = update_of(template, pinned)()
    requests = requests_of(command, env)
    shutil.rmtree(path, ignore_errors=True)
    row("-U of an unchanged design of 1,024 elements (%d request)" % requests, ours, theirs,
        "the full -U without digests", "time <= 0.05x, 1 request",
        ours.median <= 0.05 * theirs.median and requests == 1)


def search_rows(rounds):
    """Search in great design collections (Google Benchmark repeats it itself)."""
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
                 verdict(times[100000] <= 50 and growth <= 1.2)))


LIMITS = []


def limit_rows(rounds):
    """The physical limits: what curl alone reaches on loopback."""
    big = SITE + "/big/element-1024.dxl"
    size = os.path.getsize(big)
    alone, small = alternate([fixed(["curl", "-s", "-o", "/dev/null", "%s/big/element-1024.dxl" % BASE]),
                              curl_list(SITE + "/many/curl-16384.txt")], rounds)
    LIMITS.append(("curl alone, 1 GiB body", "%.0f MiB/s" % (size / alone.median / (1 << 20))))
    if "great-1024" in FOUND:
        LIMITS.append(("tesseld importing the 1 GiB element",
                       "%.0f MiB/s" % (size / FOUND["great-1024"] / (1 << 20))))
    LIMITS.append(("curl alone, 16,384 small bodies", "%.0f requests/s" % (16384 / small.median)))
    if "small-16384" in FOUND:
        LIMITS.append(("tesseld applying 16,384 small elements", "%.0f elements/s" % (1 / FOUND["small-16384"])))


LATENCY = {}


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
    """Tesseld (window 16) over 1,024 small forms from a server that waits D ms, beside curl.

    At each D the window's run and the parallel curl alternate; so do the
    run without the window and the sequential curl at D <= 5. At 20 and 50
    those two take the round trip a request, and run once each.
    """
    (from_files,) = alternate([tesseld(file_manifest(1024), window=16)], rounds)
    LATENCY["from files"] = from_files.median
    timelines = LATENCY.setdefault("timelines", {})
    for delay in (0, 5, 20, 50):
        log = os.path.join(SCRATCH, "requests-%d.log" % delay)
        server, base = start_server(delay, log)
        try:
            listing = write_latency_inputs(base, str(delay))
            manifest = "%s/many/latency-%d.xml" % (base, delay)
            parallel_curl = fixed(["curl", "-s", "-o", "/dev/null", "--parallel", "--parallel-max", "16",
                                   "-K", listing])
            window, unwindowed = [tesseld(manifest, window=16), parallel_curl], [tesseld(manifest, window=0),
                                                                                curl_list(listing)]
            if delay <= 5:
                ours, parallel, off, sequential = alternate(window + unwindowed, rounds)
            else:
                ours, parallel = alternate(window, rounds)
                off, sequential = alternate(unwindowed, 1)
            # One more run alone in the log for its timeline.
            with open(log, encoding="ascii") as text:
                before = sum(1 for _ in text)
            alternate([tesseld(manifest, window=16)], 1)
            timelines[delay] = in_flight(log, before)
        finally:
            server.terminate()
            server.wait()
        bound = 1.3 * (parallel.median + from_files.median)
        if delay == 0:
            target, met = "no slower than FetchAhead=0", ours.median <= off.median
        else:
            target, met = "<= 1.3 x (parallel curl + file:// import) = %.3f s" % bound, ours.median <= bound
        ROWS.append(("apply 1,024 small elements, %d ms a request" % delay, ours.spread(),
                     "%s; one connection: %.3f s" % (parallel.spread(), sequential.median),
                     "%.2f" % (ours.median / parallel.median), "%.1f" % ours.peak, "%.1f" % parallel.peak,
                     "curl --parallel-max 16 / one connection", target + "; FetchAhead=0: %.3f s" % off.median,
                     verdict(met)))


# The measures, in the table's order: (name for BENCH_ONLY, function of the rounds).
GROUPS = [
    ("great", great_rows),
    ("manifest", manifest_rows),
    ("small", small_rows),
    ("export", export_rows),
    ("unchanged", unchanged_rows),
    ("search", search_rows),
    ("limits", limit_rows),
    ("latency", latency_rows),
]


def main():
    rounds = max(MIN_ROUNDS, int(os.environ.get("BENCH_ROUNDS", str(MIN_ROUNDS))))
    only = [name for name in os.environ.get("BENCH_ONLY", "").split(",") if name]
    unknown = [name for name in only if name not in dict(GROUPS)]
    if unknown:
        raise SystemExit("BENCH_ONLY: no group %s (groups: %s)" % (", ".join(unknown),
                                                                    ", ".join(name for name, _ in GROUPS)))
    start = time.monotonic()
    for name, measure in GROUPS:
        if not only or name in only:
            measure(rounds)
    print_table()
    if LIMITS:
        print()
        print("Limits of this machine in this run:")
        for name, value in LIMITS:
            print("- %s: %s" % (name, value))
    if LATENCY:
        print_latency()
    print()
    print("%d rounds of each measure; the measures took %.0f s." % (rounds, time.monotonic() - start))
    shutil.rmtree(SCRATCH, ignore_errors=True)


def print_table():
    header = ("measure", "tesseld min / median / max", "tool min / median / max", "ratio of medians", "peak MiB",
              "tool MiB", "tool", "target", "met")
    widths = [max(len(str(r[i])) for r in ROWS + [header]) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in ROWS:
        print(line(r))


def print_latency():
    print()
    print("Tesseld importing the 1,024 forms from file:// URLs (FetchAhead=16): %.3f s" % LATENCY["from files"])
    print("Requests in flight at the server (most at once, in each tenth of the run, FetchAhead=16):")
    for delay, peaks in sorted(LATENCY["timelines"].items()):
        print("- %d ms: %s" % (delay, " ".join(str(p) for p in peaks)))


if __name__ == "__main__":
    main()
