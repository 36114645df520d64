# rel_restrict: restriction of a large relation.  A relation of N distinct
# pairs (x mod D, 7x mod E) is built once, as an insertion-ordered dict of
# tuples; each round restricts and subtracts its domain by a set of K spread
# values, takes the domain and range of the results (first occurrences in
# order, as the language's sets keep them), and folds cardinalities,
# order-sensitive right-fold hashes of the ranges and of the restricted pairs
# into a 32-bit checksum.
N = 10000  # scales
D = 2500  # scales
E = 1009  # scales
K = 250
R = 20
M = 0xFFFFFFFF


def s32(x):
    return ((x + 0x80000000) & M) - 0x80000000


def mix_right(xs):
    acc = 0
    for x in reversed(xs):
        acc = (acc * 31 + x) & M
    return acc


rel = list(dict.fromkeys((x % D, (x * 7) % E) for x in range(1, N + 1)))
total = len(rel)
for r in range(R):
    S = {(k * 7 + r) % D for k in range(1, K + 1)}
    A = [p for p in rel if p[0] in S]
    B = [p for p in rel if p[0] not in S]
    dom_b = dict.fromkeys(a for a, _ in B)
    ran_a = list(dict.fromkeys(b for _, b in A))
    ran_b = list(dict.fromkeys(b for _, b in B))
    for v in (len(A), len(B), len(dom_b), mix_right(ran_a), mix_right(ran_b),
              mix_right([a + 3 * b for a, b in A])):
        total = (total * 7 + v) & M
print(s32(total))
