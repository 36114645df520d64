# map_apply: application of a large mapping in a loop.  A dict of N keys
# spread over a range of W (31x mod W to 3x) is built once (the first pair
# per key kept); then Q keys of the same range are looked up with a default
# for the missing ones, the values folded into a 32-bit hash.
N = 3000  # scales
W = 4001  # scales
Q = 200000  # scales
M = 0xFFFFFFFF


def s32(x):
    return ((x + 0x80000000) & M) - 0x80000000


m = {}
for x in range(1, N + 1):
    m.setdefault((x * 31) % W, x * 3)
h = 0
for k in range(Q):
    h = (h * 31 + m.get((k * 17) % W, -1)) & M
print(s32(h))
