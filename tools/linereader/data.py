"""Batches of rendered lines, made on the fly from a seed.

Lines are rendered in pools and grouped by width before batching, so little
of each batch is padding. Everything depends only on the seed and on how many
pools were drawn so far, which the checkpoint records: a resumed run sees
the same lines it would have seen without the stop.
"""
import multiprocessing as mp
import queue

import numpy as np
import torch

import lineimage
import render
import texts

MAX_WIDTH = 1200  # columns at height 32; longer lines are cut (with their text) by the generator


class LineStream:
    def __init__(self, seed, batch=32, pool_batches=8, mixed_share=0.25, held_out=False,
                 gentle_pools=0, workers=0):
        """gentle_pools: the first pools are degraded less, growing to full
        strength linearly over that many pools (a curriculum). workers: pools
        rendered ahead in that many other processes (same lines, same order)."""
        self.seed, self.batch, self.pool_batches = seed, batch, pool_batches
        self.mixed_share, self.gentle_pools = mixed_share, gentle_pools
        self.renderer = render.Renderer(held_out)
        self.pools_done = 0
        self.workers = workers
        self._queue = []
        self._ahead = None

    def state(self):
        """Where the stream stands: the pool being used and how much of it is left."""
        return {"pools_done": self.pools_done, "left": len(self._queue)}

    def restore(self, state):
        self.pools_done = state["pools_done"]
        self._queue = []
        if state["left"]:
            self.pools_done -= 1
            self._fill()
            self._queue = self._queue[:state["left"]]  # batches are taken from the end

    def _sample(self, maker, rng, scale):
        while True:
            text = maker.line(self.mixed_share)
            try:
                gray, label = self.renderer.sample(text, rng, rng.beta(1.3, 2.5) * scale)
            except ValueError as e:  # a character without a class: skip the line, say so
                print("data: skipped %r: %s" % (text, e), flush=True)
                continue
            if not label:
                continue
            x = lineimage.prepare(gray)
            # CTC needs a column per class and one between repeats.
            need = len(label) + sum(a == b for a, b in zip(label, label[1:]))
            if x.shape[1] <= MAX_WIDTH and x.shape[1] // 4 >= need:
                return x, label, text

    def make_pool(self, k):
        """The batches of pool k. Each pool has its own seeds, so pool k is
        the same whatever came before and whichever process renders it."""
        maker = texts.LineMaker(self.seed * 1000003 + k)
        rng = np.random.default_rng([self.seed, k])
        scale = 1.0
        if k < self.gentle_pools:
            scale = 0.3 + 0.7 * k / self.gentle_pools
        items = [self._sample(maker, rng, scale) for _ in range(self.batch * self.pool_batches)]
        items.sort(key=lambda it: it[0].shape[1])
        batches = [items[i:i + self.batch] for i in range(0, len(items), self.batch)]
        order = rng.permutation(len(batches))
        return [batches[i] for i in order]

    def _fill(self):
        if self.workers:
            if self._ahead is None:
                self._ahead = _Ahead(self, self.pools_done)
            self._queue = self._ahead.get(self.pools_done)
        else:
            self._queue = self.make_pool(self.pools_done)
        self.pools_done += 1

    def next(self):
        if not self._queue:
            self._fill()
        return collate(self._queue.pop())


def _render_pools(stream, first, step, out):
    k = first
    while True:
        out.put((k, stream.make_pool(k)))
        k += step


class _Ahead:
    """Worker processes rendering pools first, first+1, ... in turn; pools
    are handed out in order."""

    def __init__(self, stream, first):
        ctx = mp.get_context("fork")
        self.queues, self.procs = [], []
        for i in range(stream.workers):
            q = ctx.Queue(maxsize=2)
            p = ctx.Process(target=_render_pools, args=(stream, first + i, stream.workers, q), daemon=True)
            p.start()
            self.queues.append(q)
            self.procs.append(p)
        self.first = first

    def get(self, k):
        i = (k - self.first) % len(self.queues)
        while True:
            try:
                got, batches = self.queues[i].get(timeout=30)
                break
            except queue.Empty:
                if not self.procs[i].is_alive():
                    raise RuntimeError("the rendering process died (exit code %s)" % self.procs[i].exitcode)
        assert got == k, (got, k)
        return batches


def collate(items, stride=4):
    width = max(x.shape[1] for x, _, _ in items)
    width = (width + stride - 1) // stride * stride
    images = np.zeros((len(items), 1, lineimage.HEIGHT, width), np.float32)
    for i, (x, _, _) in enumerate(items):
        images[i, 0, :, :x.shape[1]] = x
    targets = torch.tensor([c for _, lab, _ in items for c in lab], dtype=torch.long)
    lengths = torch.tensor([len(lab) for _, lab, _ in items], dtype=torch.long)
    frames = torch.tensor([(x.shape[1] + stride - 1) // stride for x, _, _ in items], dtype=torch.long)
    return torch.from_numpy(images), targets, lengths, frames, [t for _, _, t in items]
