#!/usr/bin/env python3
"""Writes the seed corpus of the DrawPrimitives2 fuzz target: valid command streams in the
target's input layout (an 8-byte head, the vertices, the command stream). Run it from this
folder; it rewrites seeds/."""
import os
import struct

TLVERTEX = 0x1C4
XYZ_DIFFUSE = 0x042
TWO_SETS = 0x2C4


def head(flags, fvf, fill=3, cull=1, shade=2, bits=0x01, count=0):
    return struct.pack('<BHBBBBB', flags, fvf, fill, cull, shade, bits, count)


def tl(x, y, i):
    return struct.pack('<ffffIIff', x, y, 0.5, 0.25, 0xFF000000 + i, i, x / 64, y / 64)


def strip(n, vertex=tl):
    return b''.join(vertex(10.0 * (k // 2), 0.0 if k & 1 else 10.0, k) for k in range(n))


def cmd(op, count):
    return struct.pack('<BBH', op, 0, count)


def u16s(*v):
    return struct.pack('<%dH' % len(v), *v)


def states(*pairs):
    return cmd(8, len(pairs)) + b''.join(struct.pack('<II', s, v) for s, v in pairs)


def align4(stream):
    return stream + b'\0' * (-len(stream) % 4)


def every_opcode():
    s = states((22, 1))
    s += cmd(1, 1) + u16s(2, 0)
    s += cmd(2, 1) + u16s(0, 1)
    s += cmd(3, 1) + u16s(0, 1, 2, 0x700)
    s += cmd(15, 1) + u16s(0) + cmd(16, 2) + u16s(0)
    s += cmd(17, 2) + u16s(0, 0, 1, 2)
    s += cmd(18, 2) + u16s(0) + cmd(19, 2) + u16s(0)
    s += cmd(20, 2) + u16s(0, 0, 1, 2, 3)
    s += cmd(21, 2) + u16s(0) + cmd(22, 2) + u16s(0, 0, 1, 2, 3)
    s = align4(s + cmd(23, 2) + struct.pack('<I', 0)) + strip(4)
    s = align4(s + cmd(24, 1)) + strip(2)
    s += cmd(25, 1) + struct.pack('<HHI', 0, 11, 0)
    s += cmd(26, 2) + u16s(0, 0, 1, 2, 3, 4, 5)
    s += cmd(27, 1) + u16s(0, 0, 1)
    s += cmd(28, 1) + struct.pack('<IIII', 8, 16, 320, 240)
    s += cmd(29, 1) + struct.pack('<ff', 1.0, 1000.0)
    s += states((60, 0x11223344))
    return head(0, TLVERTEX, count=8) + strip(8) + s


def wireframe_flat():
    s = cmd(19, 6) + u16s(0) + cmd(21, 4) + u16s(0) + cmd(3, 2) + u16s(0, 1, 2, 0x300, 2, 3, 4, 0x500)
    return head(0, TLVERTEX, fill=2, cull=3, shade=1, count=8) + strip(8) + s


def points_indexed():
    s = cmd(26, 3) + u16s(1, 0, 1, 2, 2, 1, 3, 2, 3, 4) + cmd(20, 4) + u16s(0, 0, 1, 2, 3, 4, 5)
    return head(0, TLVERTEX, fill=1, cull=3, count=8) + strip(8) + s


def execute_buffer_states():
    s = states((258, 1), (2, 1), (60, 0xAB), (7, 1), (23, 4), (0, 5), (600, 1))
    s += cmd(25, 3) + struct.pack('<HHIHHIHHI', 0, 12, 3, 1, 1, 2, 2, 1, 5)
    s += cmd(28, 1) + struct.pack('<IIII', 0, 0, 640, 480)
    s += cmd(18, 2) + u16s(0)
    return head(2, TLVERTEX, cull=3, bits=0x43, count=6) + strip(6) + s


def inline_user_memory():
    s = align4(cmd(23, 3) + struct.pack('<I', 7)) + strip(5)
    s = align4(s + cmd(24, 2)) + strip(4)
    s += cmd(16, 3) + u16s(0)
    return head(1, TLVERTEX, count=4) + strip(4) + s


def xyz_diffuse():
    def vertex(x, y, i):
        return struct.pack('<fffI', x, y, 0.5, 0xFF000000 + i)
    s = cmd(22, 3) + u16s(0, 0, 1, 2, 3, 4) + cmd(17, 3) + u16s(1, 0, 1, 2, 3) + cmd(27, 2) + u16s(0, 0, 1, 2, 3)
    return head(0, XYZ_DIFFUSE, cull=3, count=6) + strip(6, vertex) + s


def two_sets_wrapped():
    def vertex(x, y, i):
        return struct.pack('<ffffIIffff', x, y, 0.5, 1.0, 0xFF000000 + i, i, x / 8 - 1, 0.9, 0.1 * i, 2.5)
    s = cmd(25, 2) + struct.pack('<HHIHHI', 0, 11, 1, 1, 11, 0) + cmd(19, 4) + u16s(0) + cmd(18, 2) + u16s(0)
    return head(0, TWO_SETS, cull=3, shade=2, bits=0x3F, count=6) + strip(6, vertex) + s


SEEDS = {
    'every_opcode': every_opcode,
    'wireframe_flat': wireframe_flat,
    'points_indexed': points_indexed,
    'execute_buffer_states': execute_buffer_states,
    'inline_user_memory': inline_user_memory,
    'xyz_diffuse': xyz_diffuse,
    'two_sets_wrapped': two_sets_wrapped,
}

if __name__ == '__main__':
    os.makedirs('seeds', exist_ok=True)
    for name, make in SEEDS.items():
        with open(os.path.join('seeds', name), 'wb') as f:
            f.write(make())
