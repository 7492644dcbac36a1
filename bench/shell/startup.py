#!/usr/bin/env python3
"""Start-up time and memory of the application against a minimal WebKitGTK program showing the
same page. Runs the two alternately; for each run: the time from exec to the page's
DOMContentLoaded, then (after the page has settled) PSS and RSS summed over the whole process
tree (the program, the sandbox and WebKit's web and network processes).

startup.py APP PEER PEER_PAGE [RUNS]"""
import os
import select
import statistics
import subprocess
import sys
import time

SETTLE_SECONDS = 2.0
GIVE_UP_SECONDS = 60.0


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                found.append(int(entry))
        except OSError:
            pass
    return found


def tree(pid):
    pids = [pid]
    for child in children(pid):
        pids += tree(child)
    return pids


def memory_kib(pid):
    pss = rss = 0
    for member in tree(pid):
        try:
            with open(f"/proc/{member}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
        except OSError:
            pass
    return pss, rss, len(tree(pid))


def one_run(command):
    start = time.monotonic_ns()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    loaded = None
    buffer = b""
    deadline = time.monotonic() + GIVE_UP_SECONDS
    while loaded is None and time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], 0.5)
        if not ready:
            if process.poll() is not None:
                break
            continue
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        buffer += chunk
        for line in buffer.split(b"\n"):
            if line.startswith(b"DOMContentLoaded "):
                loaded = int(line.split()[1])
    if loaded is None:
        process.kill()
        process.wait()
        raise RuntimeError(f"{command[0]}: no DOMContentLoaded line")
    time.sleep(SETTLE_SECONDS)
    pss, rss, count = memory_kib(process.pid)
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    return (loaded - start) / 1e6, pss / 1024, rss / 1024, count


def spread(values, unit):
    return (f"{statistics.median(values):.1f} {unit} (min {min(values):.1f}, max {max(values):.1f}, "
            f"{len(values)} runs)")


def main():
    app, peer, page = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    results = {"app": [], "peer": []}
    one_run([app])  # warm the file cache for both
    one_run([peer, page])
    for _ in range(runs):
        results["app"].append(one_run([app]))
        results["peer"].append(one_run([peer, page]))

    for name, label in (("app", "Corvane Plugins"), ("peer", "minimal WebKitGTK")):
        samples = results[name]
        print(f"{label}:")
        print(f"  exec to DOMContentLoaded: {spread([s[0] for s in samples], 'ms')}")
        print(f"  memory, PSS over {samples[-1][3]} processes: {spread([s[1] for s in samples], 'MiB')}")
        print(f"  memory, RSS over {samples[-1][3]} processes: {spread([s[2] for s in samples], 'MiB')}")
    app_time = statistics.median(s[0] for s in results["app"])
    peer_time = statistics.median(s[0] for s in results["peer"])
    app_pss = statistics.median(s[1] for s in results["app"])
    peer_pss = statistics.median(s[1] for s in results["peer"])
    print(f"start-up ratio (median app / median peer): {app_time / peer_time:.2f}x (goal <= 1.15x)")
    print(f"memory ratio, PSS (median app / median peer): {app_pss / peer_pss:.2f}x")


if __name__ == "__main__":
    main()
