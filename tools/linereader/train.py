"""Trains the line reader on lines rendered on the fly. See README.md for the
command that made the committed model.

The run is resumable: `--ckpt-dir` receives `last.pt` (model, optimiser,
step, data stream position, RNG states) every `--ckpt-minutes`, and
`best.pt` whenever validation improves; starting again with the same
arguments carries on from `last.pt`. `log.tsv` there has one row per
validation: step, loss, character accuracy on Latin and on mixed lines,
hours of training.
"""
import argparse
import math
import os
import random
import sys
import time

import numpy as np
import torch
import torch.nn.functional as F

import alphabet
import data
import model


def parse_args(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--variant", default="conv-v", choices=sorted(model.VARIANTS))
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--steps", type=int, default=100000)
    ap.add_argument("--batch", type=int, default=32)
    ap.add_argument("--lr", type=float, default=2e-3)
    ap.add_argument("--warmup", type=int, default=1000)
    ap.add_argument("--weight-decay", type=float, default=1e-4)
    ap.add_argument("--mixed-share", type=float, default=0.25)
    ap.add_argument("--gentle-pools", type=int, default=250,
                    help="pools (of 8 batches) over which degradation grows to full strength")
    ap.add_argument("--threads", type=int, default=1, help="torch threads")
    ap.add_argument("--workers", type=int, default=0,
                    help="processes rendering lines ahead (0: render between steps)")
    ap.add_argument("--ckpt-dir", required=True)
    ap.add_argument("--ckpt-minutes", type=float, default=10)
    ap.add_argument("--val-every", type=int, default=2000)
    ap.add_argument("--val-lines", type=int, default=300, help="per kind: Latin, mixed")
    ap.add_argument("--val-seed", type=int, default=777)
    ap.add_argument("--log-every", type=int, default=200)
    return ap.parse_args(argv)


def learning_rate(args, step):
    if step < args.warmup:
        return args.lr * (step + 1) / args.warmup
    t = min(1.0, (step - args.warmup) / max(1, args.steps - args.warmup))
    return args.lr * (0.02 + 0.98 * 0.5 * (1 + math.cos(math.pi * t)))


def edit_distance(a, b):
    prev = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        cur = [i]
        for j, y in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x != y)))
        prev = cur
    return prev[-1]


def greedy(logits, frames):
    """(N, C, T) logits -> list of class lists (repeats merged, blanks dropped)."""
    best = logits.argmax(dim=1).numpy()
    out = []
    for row, n in zip(best, frames.tolist()):
        seq, last = [], alphabet.BLANK
        for c in row[:n]:
            if c != last and c != alphabet.BLANK:
                seq.append(int(c))
            last = c
        out.append(seq)
    return out


def validation_sets(args):
    """Lines in fonts never used for training, made once from --val-seed."""
    sets = {}
    for name, share in (("latin", 0.0), ("mixed", 1.0)):
        stream = data.LineStream(args.val_seed + int(share), batch=50, pool_batches=1,
                                 mixed_share=share, held_out=True)
        sets[name] = [stream.next() for _ in range(max(1, args.val_lines // 50))]
    return sets


def evaluate(net, sets):
    net.eval()
    result = {}
    with torch.no_grad():
        for name, batches in sets.items():
            errors = chars = exact = lines = 0
            for x, targets, lengths, frames, _ in batches:
                got = greedy(net(x), frames)
                want = torch.split(targets, lengths.tolist())
                for g, w in zip(got, want):
                    w = w.tolist()
                    d = edit_distance(g, w)
                    errors, chars, exact, lines = errors + d, chars + len(w), exact + (d == 0), lines + 1
            result[name] = (1 - errors / max(1, chars), exact / max(1, lines))
    net.train()
    return result


def save(path, **state):
    tmp = path + ".tmp"
    torch.save(state, tmp)
    os.replace(tmp, path)


def main(argv=None):
    args = parse_args(argv)
    torch.set_num_threads(args.threads)
    os.makedirs(args.ckpt_dir, exist_ok=True)
    random.seed(args.seed)
    np.random.seed(args.seed)
    torch.manual_seed(args.seed)
    net = model.LineReader(args.variant)
    opt = torch.optim.AdamW(net.parameters(), lr=args.lr, weight_decay=args.weight_decay)
    stream = data.LineStream(args.seed, batch=args.batch, mixed_share=args.mixed_share,
                             gentle_pools=args.gentle_pools, workers=args.workers)
    step, hours, best = 0, 0.0, -1.0
    last_path = os.path.join(args.ckpt_dir, "last.pt")
    if os.path.exists(last_path):
        ck = torch.load(last_path)
        if ck["args"]["variant"] != args.variant or ck["args"]["seed"] != args.seed:
            sys.exit("train: %s was made with other --variant/--seed" % last_path)
        net.load_state_dict(ck["model"])
        opt.load_state_dict(ck["optimizer"])
        stream.restore(ck["stream"])
        torch.set_rng_state(ck["torch_rng"])
        step, hours, best = ck["step"], ck["hours"], ck["best"]
        print("resumed at step %d (%.2f h)" % (step, hours), flush=True)
    else:
        print("variant %s: %d parameters, %.1f M multiply-adds on a 32 x 400 line"
              % (args.variant, sum(p.numel() for p in net.parameters()),
                 model.count_macs(net, 400) / 1e6), flush=True)
    val = validation_sets(args)
    log_path = os.path.join(args.ckpt_dir, "log.tsv")
    if not os.path.exists(log_path):
        with open(log_path, "w") as f:
            f.write("step\tloss\tlatin_char_acc\tlatin_line_acc\tmixed_char_acc\tmixed_line_acc\thours\n")

    def checkpoint(path):
        save(path, model=net.state_dict(), optimizer=opt.state_dict(), stream=stream.state(),
             torch_rng=torch.get_rng_state(), step=step, hours=hours, best=best,
             args=vars(args))

    net.train()
    started = time.time()
    last_ckpt = time.time()
    window_loss, window_lines, window_start = 0.0, 0, time.time()
    while step < args.steps:
        x, targets, lengths, frames, _ = stream.next()
        for group in opt.param_groups:
            group["lr"] = learning_rate(args, step)
        logp = F.log_softmax(net(x), dim=1).permute(2, 0, 1)
        loss = F.ctc_loss(logp, targets, frames, lengths, blank=alphabet.BLANK,
                          zero_infinity=True)
        opt.zero_grad(set_to_none=True)
        loss.backward()
        torch.nn.utils.clip_grad_norm_(net.parameters(), 5.0)
        opt.step()
        step += 1
        window_loss += loss.item()
        window_lines += x.shape[0]
        now = time.time()
        hours += (now - started) / 3600
        started = now
        if step % args.log_every == 0:
            print("step %d loss %.4f lr %.2e %.1f lines/s %.2f h" % (
                step, window_loss / args.log_every, learning_rate(args, step),
                window_lines / (now - window_start), hours), flush=True)
            mean_loss = window_loss / args.log_every
            window_loss, window_lines, window_start = 0.0, 0, now
        if step % args.val_every == 0 or step == args.steps:
            res = evaluate(net, val)
            print("val step %d latin %.4f (lines %.3f) mixed %.4f (lines %.3f)" % (
                step, res["latin"][0], res["latin"][1], res["mixed"][0], res["mixed"][1]), flush=True)
            with open(log_path, "a") as f:
                f.write("%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.3f\n" % (
                    step, mean_loss if step >= args.log_every else float("nan"),
                    res["latin"][0], res["latin"][1], res["mixed"][0], res["mixed"][1], hours))
            score = 0.75 * res["latin"][0] + 0.25 * res["mixed"][0]
            if score > best:
                best = score
                checkpoint(os.path.join(args.ckpt_dir, "best.pt"))
        if now - last_ckpt > args.ckpt_minutes * 60 or step == args.steps:
            checkpoint(last_path)
            last_ckpt = time.time()
    print("done at step %d (%.2f h)" % (step, hours), flush=True)


if __name__ == "__main__":
    main()
