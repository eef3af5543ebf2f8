#!/usr/bin/env python3
"""Writes the seeds of draw_args_fuzz: each member with plain and extreme arguments."""
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'draw_args')
os.makedirs(HERE, exist_ok=True)
for member in range(28):
    for depth in range(5):
        seed = bytes([32, 24, depth, 8, 8]) + bytes([member, 3, 1, 15, 16, member, 4, 8, 0xC5, 0xD0, 18, 17])
        with open(os.path.join(HERE, 'member%02d-depth%d' % (member, depth)), 'wb') as f:
            f.write(seed)
# Brush shapes with gradients and draw modes, and a long mixed sequence.
with open(os.path.join(HERE, 'brushes'), 'wb') as f:
    f.write(bytes([40, 30, 4, 10, 10, 9, 11, 14, 0, 10, 5, 16, 0, 6, 4, 3, 0, 1, 40, 30, 2, 0xC0, 0xC4, 40, 30,
                   4, 6, 1, 2, 3, 4, 5, 6, 13, 1, 7, 12, 1, 0, 0, 0, 40, 40]))
with open(os.path.join(HERE, 'mixed'), 'wb') as f:
    f.write(bytes(range(256)))
