# reduce_fold: right folds over a long list.  A list of N values (V distinct
# ones, repeated) is built once; each round folds it from the right with a
# user function, an order-sensitive hash taking the element first and the
# accumulator second and started from the round number, and sums it; both
# go into a 32-bit checksum.
from functools import reduce

N = 20000  # scales
V = 1009  # scales
R = 30
M = 0xFFFFFFFF


def s32(x):
    return ((x + 0x80000000) & M) - 0x80000000


def mix(x, acc):
    return (acc * 31 + x) & M


L = [(x * 37) % V for x in range(1, N + 1)]
total = 0
for r in range(R):
    total = (total * 7 + reduce(lambda acc, x: mix(x, acc), reversed(L), r)) & M
    total = (total * 7 + sum(L)) & M
print(s32(total))
