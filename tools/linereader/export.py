"""Writes a trained checkpoint as the model file the library reads (FORMAT.md).

    /usr/bin/python3 tools/linereader/export.py CHECKPOINT.pt OUT.kxl

Batch norm is folded into the convolution before it; weights are stored as
int8 with one float32 scale per output channel.
"""
import argparse
import struct
import zlib

import numpy as np
import torch
import torch.nn as nn

import alphabet
import lineimage
import model

MAGIC = b"KXLR"
VERSION = 1
CONV2D, MAXPOOL2D, COLUMNS, CONV1D = 1, 2, 3, 4


def fold(conv, bn):
    """Weights and bias of conv followed by batch norm (eval statistics)."""
    w = conv.weight.detach().double()
    scale = bn.weight.detach().double() / torch.sqrt(bn.running_var.double() + bn.eps)
    w = w * scale.reshape(-1, *([1] * (w.dim() - 1)))
    b = bn.bias.detach().double() - bn.running_mean.double() * scale
    if conv.bias is not None:
        b = b + conv.bias.detach().double() * scale
    return w.numpy(), b.numpy()


def quantise(w):
    """Symmetric int8 per output channel: w ~= q * scale."""
    flat = w.reshape(w.shape[0], -1)
    scale = np.abs(flat).max(axis=1) / 127.0
    scale[scale == 0] = 1.0
    q = np.clip(np.round(flat / scale[:, None]), -127, 127).astype(np.int8)
    return q, scale.astype(np.float32)


def _weights_blob(w, b):
    q, scale = quantise(w)
    blob = scale.astype("<f4").tobytes() + b.astype("<f4").tobytes() + q.tobytes()
    return blob + b"\0" * (-len(blob) % 4)


def layer_records(net):
    recs = []
    mods = list(net.front)
    i = 0
    while i < len(mods):
        m = mods[i]
        if isinstance(m, nn.Conv2d):
            w, b = fold(m, mods[i + 1])
            relu = int(i + 2 < len(mods) and isinstance(mods[i + 2], nn.ReLU))
            head = struct.pack("<10I", CONV2D, m.in_channels, m.out_channels, *m.kernel_size,
                               *m.stride, *m.padding, relu)
            recs.append(head + _weights_blob(w, b))
            i += 2 + relu
        elif isinstance(m, nn.MaxPool2d):
            k = m.kernel_size if isinstance(m.kernel_size, tuple) else (m.kernel_size,) * 2
            recs.append(struct.pack("<3I", MAXPOOL2D, *k))
            i += 1
        else:
            raise ValueError("cannot export %r" % m)
    recs.append(struct.pack("<I", COLUMNS))
    w, b = fold(net.proj, net.proj_bn)
    recs.append(struct.pack("<7I", CONV1D, w.shape[1], w.shape[0], 1, 1, 1, 0) + _weights_blob(w, b))
    if net.kind != "conv":
        raise ValueError("only the convolutional sequence part is exportable")
    for blk in net.seq:
        w, b = fold(blk.conv, blk.bn)
        recs.append(struct.pack("<7I", CONV1D, w.shape[1], w.shape[0], 3, blk.dilation, 1, 1)
                    + _weights_blob(w, b))
    w = net.out.weight.detach().double().numpy()
    b = net.out.bias.detach().double().numpy()
    recs.append(struct.pack("<7I", CONV1D, w.shape[1], w.shape[0], 1, 1, 0, 0) + _weights_blob(w, b))
    return recs


def to_bytes(net):
    net.eval()
    cps = [0] + [ord(c) for c in alphabet.CLASSES[1:]]
    payload = struct.pack("<4I", lineimage.HEIGHT, net.stride, len(cps), alphabet.IDEOGRAPH)
    payload += struct.pack("<%dI" % len(cps), *cps)
    recs = layer_records(net)
    payload += struct.pack("<I", len(recs)) + b"".join(recs)
    head = MAGIC + struct.pack("<2I", VERSION, len(payload))
    body = head + payload
    return body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF)


def load_checkpoint(path):
    ck = torch.load(path, map_location="cpu")
    net = model.LineReader(ck["args"]["variant"])
    net.load_state_dict(ck["model"])
    net.eval()
    return net, ck


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("checkpoint")
    ap.add_argument("out")
    args = ap.parse_args()
    net, ck = load_checkpoint(args.checkpoint)
    blob = to_bytes(net)
    with open(args.out, "wb") as f:
        f.write(blob)
    print("%s: %d bytes, step %d, variant %s" % (args.out, len(blob), ck["step"], ck["args"]["variant"]))


if __name__ == "__main__":
    main()
