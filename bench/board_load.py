#!/usr/bin/env python3
"""Seeded load on a local leaderboard: CONCURRENCY uploaders send genuine replays (each of its own
player) while one reader reads the board; prints the board reads' p50/p99 and how the uploads fared.
Loopback only, bounded in count and time.

  bench/board_load.py PORT CONCURRENCY UPLOADS_EACH REPLAY.vrp [REPLAY.vrp ...]
"""
import base64, json, random, sys, threading, time, urllib.request, urllib.error

port, conc, each = int(sys.argv[1]), int(sys.argv[2]), min(int(sys.argv[3]), 50)
replays = [base64.b64encode(open(p, 'rb').read()).decode() for p in sys.argv[4:]]
base = 'http://127.0.0.1:%d' % port
rng = random.Random(20270104)
deadline = time.time() + 120
counts, lock, done = {}, threading.Lock(), threading.Event()

def upload(i, seed):
    r = random.Random(seed)
    for _ in range(each):
        if time.time() > deadline: break
        body = json.dumps({'player': '%032x' % (r.getrandbits(120) | (i << 120)), 'name': 'Load %d' % i,
                           'replay': r.choice(replays)}).encode()
        req = urllib.request.Request(base + '/runs', body, {'Content-Type': 'application/json'})
        try:
            code = urllib.request.urlopen(req, timeout=60).status
        except urllib.error.HTTPError as e:
            code = e.code
        except Exception:
            code = 0
        with lock: counts[code] = counts.get(code, 0) + 1

reads = []
def reader():
    while not done.is_set() and time.time() < deadline:
        t = time.perf_counter()
        urllib.request.urlopen(base + '/board/Level1', timeout=10).read()
        reads.append((time.perf_counter() - t) * 1000)
        time.sleep(0.02)

threads = [threading.Thread(target=upload, args=(i, rng.random())) for i in range(conc)]
rt = threading.Thread(target=reader)
began = time.time()
rt.start(); [t.start() for t in threads]; [t.join() for t in threads]
done.set(); rt.join()
reads.sort()
p = lambda q: reads[min(len(reads) - 1, int(q * len(reads)))]
print('concurrency=%d uploads=%s seconds=%.1f reads=%d p50=%.1fms p99=%.1fms' %
      (conc, dict(sorted(counts.items())), time.time() - began, len(reads), p(0.5), p(0.99)))
