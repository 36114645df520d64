# set_member: membership tests on a large set.  A set of N distinct values
# from a range of W is built once by a comprehension; then Q values of the
# same range are tested with `in`, the hits counted and the missed values
# folded into a 32-bit hash.
N = 10000  # scales
W = 20000  # scales
Q = 200000  # scales
M = 0xFFFFFFFF


def s32(x):
    return ((x + 0x80000000) & M) - 0x80000000


S = {(x * 7) % W for x in range(1, N + 1)}
hits = 0
h = 0
for k in range(Q):
    v = (k * 13) % W
    if v in S:
        hits += 1
    else:
        h = (h * 31 + v) & M
print(s32(h * 7 + hits + len(S)))
