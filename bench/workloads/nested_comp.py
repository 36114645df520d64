# nested_comp: nested comprehensions.  Each round builds, over an outer range
# of N: the filtered pairs of two clauses; the sums of three clauses whose
# filters see the outer variables; and, for each outer value, the sum of an
# inner comprehension that uses it.  Lengths and right-fold hashes of the
# results go into a 32-bit checksum.
N = 150  # scales
K = 40
J = 12
R = 16
M = 0xFFFFFFFF


def s32(x):
    return ((x + 0x80000000) & M) - 0x80000000


def mix_right(xs):
    acc = 0
    for x in reversed(xs):
        acc = (acc * 31 + x) & M
    return acc


total = 0
for r in range(R):
    P = [x * K + y for x in range(1, N + 1) for y in range(1, K + 1) if (x + y + r) % 3 == 0]
    T = [x * r + y + z for x in range(1, N + 1) for y in range(1, J + 1) for z in range(1, J + 1) if y < z]
    F = [sum(x * (y + r) for y in range(1, J + 1)) for x in range(1, N + 1)]
    for v in (len(P), mix_right(P), len(T), mix_right(T), mix_right(F)):
        total = (total * 7 + v) & M
print(s32(total))
