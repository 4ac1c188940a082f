"""Checks of the training side of the line reader:

    /usr/bin/python3 -m pytest -q tools/linereader
"""
import os
import struct
import sys
import zlib

import numpy as np
import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import alphabet  # noqa: E402
import lineimage  # noqa: E402
import reference  # noqa: E402
import texts  # noqa: E402


def test_lines_depend_only_on_the_seed():
    first = texts.LineMaker(7)
    second = texts.LineMaker(7)
    a = [first.line(0.25) for _ in range(300)]
    b = [second.line(0.25) for _ in range(300)]
    assert a == b
    assert a != [texts.LineMaker(8).line(0.25) for _ in range(300)]
    labels = [alphabet.label_of(t) for t in a]  # every printed character has a class
    assert any(alphabet.IDEOGRAPH in lab for lab in labels)
    assert all(lab for lab in labels)


@pytest.fixture(scope="module")
def exported():
    torch = pytest.importorskip("torch")
    import export
    import model
    torch.manual_seed(3)
    net = model.LineReader("conv-v")
    # Batch statistics far from the defaults, so that folding is exercised.
    for m in net.modules():
        if isinstance(m, (torch.nn.BatchNorm1d, torch.nn.BatchNorm2d)):
            m.running_mean.uniform_(-0.5, 0.5)
            m.running_var.uniform_(0.5, 2.0)
            m.weight.data.uniform_(0.5, 1.5)
            m.bias.data.uniform_(-0.2, 0.2)
    net.eval()
    return net, export.to_bytes(net)


def test_reference_reads_the_file_as_torch_runs_the_model(exported):
    import torch
    import render
    net, blob = exported
    m = reference.parse(blob)
    rng = np.random.default_rng(5)
    maker = texts.LineMaker(5)
    renderer = render.Renderer(held_out=True)
    for _ in range(4):
        gray, _ = renderer.sample(maker.line(0.25), rng)
        ink = lineimage.prepare(gray)
        x = torch.zeros(1, 1, 32, ink.shape[1] + (-ink.shape[1] % 4))
        x[0, 0, :, :ink.shape[1]] = torch.from_numpy(ink)
        with torch.no_grad():
            want = net(x)[0].numpy()
        got = reference.logits(m, ink)
        assert got.shape == want.shape
        # int8 weights: a small error relative to the spread of the scores.
        assert np.abs(got - want).max() <= 0.03 * np.abs(want).max()
        chars = reference.decode(m, got)
        best = got.argmax(axis=0)
        path = [c for i, c in enumerate(best) if c != 0 and (i == 0 or c != best[i - 1])]
        assert [m.code_points.index(c.code_point) for c in chars] == path


def _resealed(body):
    return body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF)


def test_reader_refuses_damaged_files(exported):
    _, blob = exported
    reference.parse(blob)
    bad = {
        "truncated": blob[:-100],
        "magic": b"KXLQ" + blob[4:],
        "checksum": blob[:200] + bytes([blob[200] ^ 1]) + blob[201:],
        "version": _resealed(blob[:4] + struct.pack("<I", 2) + blob[8:-4]),
    }
    # A NaN where the first layer's first weight scale is stored.
    header = 12 + 16 + 4 * len(alphabet.CLASSES) + 4 + 40
    bad["nan"] = _resealed(blob[:header] + struct.pack("<f", float("nan")) + blob[header + 4:-4])
    for name, data in bad.items():
        with pytest.raises(reference.ModelError):
            reference.parse(data)
