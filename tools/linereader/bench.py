"""Measures the reader variants on one thread: training lines per second on
rendered lines, and the time of one forward pass on a 32 x 400 line (about
30 characters). Used to choose the model's size; see README.md.

    /usr/bin/python3 tools/linereader/bench.py --seconds 60 conv-s gru-s
"""
import argparse
import time

import torch
import torch.nn.functional as F

import data
import model


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("variants", nargs="+")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--batch", type=int, default=32)
    ap.add_argument("--threads", type=int, default=1)
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    stream = data.LineStream(seed=99, batch=args.batch)
    batches = [stream.next() for _ in range(16)]
    for name in args.variants:
        torch.manual_seed(0)
        net = model.LineReader(name)
        params = sum(p.numel() for p in net.parameters())
        opt = torch.optim.Adam(net.parameters(), 1e-3)
        net.train()
        lines, start, i = 0, time.time(), 0
        while time.time() - start < args.seconds:
            x, tgt, tl, fr, _ = batches[i % len(batches)]
            logp = F.log_softmax(net(x), dim=1).permute(2, 0, 1)
            loss = F.ctc_loss(logp, tgt, fr, tl, zero_infinity=True)
            opt.zero_grad(set_to_none=True)
            loss.backward()
            opt.step()
            lines += x.shape[0]
            i += 1
        rate = lines / (time.time() - start)
        net.eval()
        x = torch.rand(1, 1, 32, 400)
        with torch.no_grad():
            for _ in range(5):
                net(x)
            t = time.time()
            for _ in range(50):
                net(x)
        ms = (time.time() - t) / 50 * 1000
        print("%-8s params %7d  MACs@400 %5.1f M  train %6.1f lines/s  forward@400 %.2f ms"
              % (name, params, model.count_macs(net, 400) / 1e6, rate, ms), flush=True)


if __name__ == "__main__":
    main()
