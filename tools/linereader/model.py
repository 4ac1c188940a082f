"""The line reader network.

A small stack of 3x3 convolutions turns the 32-row ink image into one
feature vector per 4 input columns; a sequence part lets each column see
its neighbours (whole words, so that l/I/1 and O/0 can be told apart by
context); a linear layer gives the class scores per column for CTC.

Every layer of the exported variants is one the C++ reader can run with a
handful of loops: 3x3 convolution (batch norm folded in at export), ReLU,
max pooling, 1-D convolution over the columns, linear. The recurrent
variants were measured for comparison (bench.py) and are not exportable.
"""
import torch.nn as nn
import torch.nn.functional as F

import alphabet

# name -> (conv channels, pool after each conv, sequence kind, sequence width,
#          dilations of the 1-D blocks or recurrent hidden size).
# The sequence part of the "conv" kinds is residual 1-D convolutions over the
# frames, dilated so that 4 blocks see about 30 frames (8 letters) either side.
# A pool of (1, 1) after the first convolution means that convolution has
# stride 2 instead: the full-resolution map is the largest of the network, and
# its batch norm and ReLU dominated training time when it was kept whole
# (the "-s" and "-m" variants).
VARIANTS = {
    "conv-s": ((16, 32, 48, 64), ((2, 2), (2, 2), (2, 1), (2, 1)), "conv", 96, (1, 2, 4, 8)),
    "conv-m": ((16, 32, 64, 96), ((2, 2), (2, 2), (2, 1), (2, 1)), "conv", 128, (1, 2, 4, 8, 1, 2)),
    "gru-s": ((16, 32, 48, 64), ((2, 2), (2, 2), (2, 1), (2, 1)), "gru", 96, 64),
    "lstm-s": ((16, 32, 48, 64), ((2, 2), (2, 2), (2, 1), (2, 1)), "lstm", 96, 64),
    "conv-t": ((16, 24, 48, 64), ((1, 1), (2, 2), (2, 1), (2, 1)), "conv", 96, (1, 2, 4, 8)),
    "gru-t": ((16, 24, 48, 64), ((1, 1), (2, 2), (2, 1), (2, 1)), "gru", 96, 64),
    "conv-u": ((16, 32, 48, 64), ((1, 1), (2, 2), (2, 1), (2, 1)), "conv", 128, (1, 2, 4, 8, 1, 2)),
    # The one trained: conv-t trimmed to about 35 M multiply-adds on a
    # 30-character line, for the C++ reader's 2 ms.
    "conv-v": ((16, 20, 40, 64), ((1, 1), (2, 2), (2, 1), (2, 1)), "conv", 80, (1, 2, 4, 8)),
}


class ConvBlock1d(nn.Module):
    """x + relu(bn(conv1d(x))): a residual step over the columns."""

    def __init__(self, width, dilation):
        super().__init__()
        self.conv = nn.Conv1d(width, width, 3, padding=dilation, dilation=dilation, bias=False)
        self.bn = nn.BatchNorm1d(width)
        self.dilation = dilation

    def forward(self, x):
        return x + F.relu(self.bn(self.conv(x)))


class LineReader(nn.Module):
    def __init__(self, variant="conv-s", classes=len(alphabet.CLASSES), height=32):
        super().__init__()
        chans, pools, kind, width, seq = VARIANTS[variant]
        self.variant, self.height, self.kind = variant, height, kind
        layers, c_in, h = [], 1, height
        for i, (c, p) in enumerate(zip(chans, pools)):
            stride = 2 if i == 0 and p == (1, 1) else 1
            layers += [nn.Conv2d(c_in, c, 3, stride=stride, padding=1, bias=False),
                       nn.BatchNorm2d(c), nn.ReLU(inplace=True)]
            if p != (1, 1):
                layers.append(nn.MaxPool2d(p, p))
            c_in, h = c, h // p[0] // stride
            self.stride_x = getattr(self, "stride_x", 1) * p[1] * stride
        self.front = nn.Sequential(*layers)
        self.proj = nn.Conv1d(c_in * h, width, 1, bias=False)
        self.proj_bn = nn.BatchNorm1d(width)
        if kind == "conv":
            self.seq = nn.Sequential(*[ConvBlock1d(width, d) for d in seq])
            out_in = width
        elif kind == "gru":
            self.seq = nn.GRU(width, seq, bidirectional=True, batch_first=True)
            out_in = 2 * seq
        else:
            self.seq = nn.LSTM(width, seq, bidirectional=True, batch_first=True)
            out_in = 2 * seq
        self.out = nn.Conv1d(out_in, classes, 1)
        self.stride = self.stride_x

    def forward(self, x):
        """x: (N, 1, 32, W), W a multiple of the stride -> (N, classes, W/stride) logits."""
        f = self.front(x)
        n, c, h, w = f.shape
        f = F.relu(self.proj_bn(self.proj(f.reshape(n, c * h, w))))
        if self.kind == "conv":
            f = self.seq(f)
        else:
            f = self.seq(f.transpose(1, 2))[0].transpose(1, 2)
        return self.out(f)


def count_macs(model, width):
    """Multiply-adds of one forward pass on a 32 x width line."""
    macs, h, w = 0, model.height, width
    for m in model.front:
        if isinstance(m, nn.Conv2d):
            h, w = h // m.stride[0], w // m.stride[1]
            macs += h * w * m.out_channels * m.in_channels * 9
        elif isinstance(m, nn.MaxPool2d):
            h, w = h // m.kernel_size[0], w // m.kernel_size[1]
    macs += w * model.proj.in_channels * model.proj.out_channels
    if model.kind == "conv":
        for b in model.seq:
            macs += w * b.conv.in_channels * b.conv.out_channels * 3
    else:
        gates = 3 if model.kind == "gru" else 4
        macs += w * 2 * gates * (model.seq.input_size + model.seq.hidden_size) * model.seq.hidden_size
    macs += w * model.out.in_channels * model.out.out_channels
    return macs
