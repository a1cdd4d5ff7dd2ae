#!/usr/bin/env python3
"""Load on the offline recognizer over loopback: concurrent clients sending 5 s and 30 s
recordings against several --workers, then memory over many requests and a valid request
among slow connections. Bounded in requests and time; prints a table.

  bench/speechd_load.py [--program build/default/src/app/voicenotes-speechd]
                        [--workers 1,2,4,N] [--clients 1,2,4,8,16] [--seconds 12]
                        [--requests 10000] [--slow 200]
"""
import argparse
import base64
import http.client
import json
import os
import socket
import statistics
import subprocess
import tempfile
import threading
import time

KEY = "bench-load-key"
SENTENCES = [
    "please call the dentist on monday morning",
    "buy milk and bread after work",
    "remind me to water the plants in the kitchen",
    "the meeting is moved to thursday afternoon",
    "pick up the children at three",
    "book a table for four people at the italian restaurant",
    "send the report to the whole team before friday",
    "check the tire pressure before the long drive",
]


def recording(work, seconds):
    """A 16 kHz WAV of flite sentences, cut to `seconds`."""
    parts, i, total = [], 0, 0.0
    while total < seconds:
        raw, wav = f"{work}/raw{i}.wav", f"{work}/s{i}.wav"
        subprocess.run(["flite", "-voice", "rms", "-t", SENTENCES[i % len(SENTENCES)], "-o", raw],
                       check=True)
        subprocess.run(["sox", "-R", raw, "-r", "16000", "-c", "1", "-b", "16", wav], check=True)
        total += os.path.getsize(wav) / 32000.0
        parts.append(wav)
        i += 1
    out = f"{work}/speech{seconds}.wav"
    subprocess.run(["sox", "-R", *parts, out, "trim", "0", str(seconds)], check=True)
    with open(out, "rb") as f:
        content = base64.b64encode(f.read()).decode()
    return json.dumps({"config": {"encoding": "LINEAR16", "sampleRateHertz": 16000,
                                  "languageCode": "en-US"},
                       "audio": {"content": content}})


class Speechd:
    def __init__(self, program, workers, waiting, extra=()):
        env = dict(os.environ, VOICENOTES_SPEECHD_KEY=KEY)
        self.proc = subprocess.Popen(
            [program, "--workers", str(workers), "--waiting", str(waiting), "--log-level",
             "warn", "--exit-with-stdin", *extra],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()  # "listening http://127.0.0.1:PORT"
        self.port = int(line.rsplit(":", 1)[1])
        while self.get("/healthz")[0] != 200:
            time.sleep(0.05)

    def get(self, path):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            c.request("GET", path)
            r = c.getresponse()
            return r.status, r.read()
        except OSError:
            return 0, b""
        finally:
            c.close()

    def rss(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
        return 0

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)


def recognize(port, body, timeout=300):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    start = time.monotonic()
    try:
        c.request("POST", f"/v1/speech:recognize?key={KEY}", body,
                  {"Content-Type": "application/json"})
        r = c.getresponse()
        r.read()
        return r.status, time.monotonic() - start
    except OSError:
        return 0, time.monotonic() - start
    finally:
        c.close()


def load(port, body, audio_seconds, clients, seconds):
    """Each client sends one request after another until `seconds` have passed."""
    results, lock = [], threading.Lock()
    until = time.monotonic() + seconds

    def client():
        while time.monotonic() < until:
            status, took = recognize(port, body)
            with lock:
                results.append((status, took))
            if status == 429:
                time.sleep(0.05)

    start = time.monotonic()
    threads = [threading.Thread(target=client) for _ in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    wall = time.monotonic() - start
    ok = sorted(t for s, t in results if s == 200)
    pct = lambda p: ok[min(len(ok) - 1, int(p * len(ok)))] if ok else float("nan")
    return {"throughput": len(ok) * audio_seconds / wall, "p50": pct(0.5), "p99": pct(0.99),
            "n": len(results), "429": sum(1 for s, _ in results if s == 429),
            "5xx": sum(1 for s, _ in results if s >= 500 or s == 0)}


def slow_connections(port, count, body):
    socks = []
    for i in range(count):
        s = socket.socket()
        s.bind((f"127.0.0.{2 + i // 20}", 0))
        s.connect(("127.0.0.1", port))
        s.send(b"POST /v1/speech:recognize HTTP/1.1\r\nHost: x\r\n")
        socks.append(s)
    status, took = recognize(port, body)
    for s in socks:
        s.close()
    return status, took


def main():
    cores = len(os.sched_getaffinity(0))
    p = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p.add_argument("--program", default=f"{root}/build/default/src/app/voicenotes-speechd")
    p.add_argument("--workers", default=f"1,2,4,{cores}")
    p.add_argument("--clients", default="1,2,4,8,16")
    p.add_argument("--lengths", default="5,30")
    p.add_argument("--seconds", type=float, default=12, help="per load step")
    p.add_argument("--requests", type=int, default=10000, help="for the memory run; 0 skips it")
    p.add_argument("--memory-seconds", type=float, default=600, help="time bound of that run")
    p.add_argument("--slow", type=int, default=200, help="slow connections; 0 skips")
    a = p.parse_args()
    work = tempfile.mkdtemp()
    bodies = {int(s): recording(work, int(s)) for s in a.lengths.split(",")}
    workers = sorted({int(w) for w in a.workers.split(",")})
    clients = [int(c) for c in a.clients.split(",")]
    queue = max(clients)

    print(f"cores available: {cores}; queue (--waiting): {queue}")
    print("workers clients audio  audio-s/s  p50 s   p99 s  requests  429  5xx  decode-1 s")
    single = {}
    for w in workers:
        d = Speechd(a.program, w, queue)
        loaded = d.rss()
        for length, body in bodies.items():
            # The decode time of one request alone, for the latency goal.
            one = min(recognize(d.port, body)[1] for _ in range(2))
            single[(w, length)] = one
            for c in clients:
                r = load(d.port, body, length, c, max(a.seconds, 1.2 * one))
                print(f"{w:7d} {c:7d} {length:4d}s {r['throughput']:10.2f} {r['p50']:6.2f} "
                      f"{r['p99']:7.2f} {r['n']:9d} {r['429']:4d} {r['5xx']:4d} {one:10.2f}",
                      flush=True)
        print(f"  resident after loading {w} worker(s): {loaded / 2**20:.0f} MB "
              f"({loaded / w / 2**20:.0f} MB each), after the load: {d.rss() / 2**20:.0f} MB",
              flush=True)
        d.stop()

    if a.requests:
        w = max(workers)
        d = Speechd(a.program, w, 2 * w)
        body = recording(work, 1)
        done, peaks, lock = [0], {}, threading.Lock()
        until = time.monotonic() + a.memory_seconds

        def client():
            while time.monotonic() < until:
                with lock:
                    if done[0] >= a.requests:
                        return
                status, _ = recognize(d.port, body)
                with lock:
                    if status == 200:
                        done[0] += 1
                        k = (done[0] - 1) // 1000
                        peaks[k] = max(peaks.get(k, 0), d.rss())

        threads = [threading.Thread(target=client) for _ in range(2 * w)]
        start = time.monotonic()
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        took = time.monotonic() - start
        print(f"memory over {done[0]} requests of 1 s ({w} workers, {took:.0f} s): peak resident "
              "by thousand (MB): " + " ".join(f"{peaks[k] / 2**20:.0f}" for k in sorted(peaks)))
        if len(peaks) >= 3:
            second, last = peaks[1], peaks[max(peaks)]
            print(f"  last thousand's peak / second thousand's: {last / second:.3f}")
        d.stop()

    if a.slow:
        d = Speechd(a.program, 1, 4, ["--max-connections", str(a.slow + 50)])
        body = bodies[min(bodies)]
        alone = recognize(d.port, body)[1]
        status, took = slow_connections(d.port, a.slow, body)
        print(f"{a.slow} slow connections open: a valid request answered {status} in {took:.2f} s "
              f"({alone:.2f} s alone)")
        d.stop()


if __name__ == "__main__":
    main()
