#!/usr/bin/python3
"""Derives the pinned figures of random_stream_test.cpp and surrogate_donors_test.cpp.

std::seed_seq::generate and std::mt19937_64 written out from their definitions in the C++
standard, in plain Python integers, so that the figures owe nothing to any standard library.
Run: /usr/bin/python3 tests/stats/random_stream_figures.py
"""

M32 = (1 << 32) - 1
M64 = (1 << 64) - 1

# mt19937_64 parameters
W, N, MM, R = 64, 312, 156, 31
A = 0xB5026F5AA96619E9
U, D = 29, 0x5555555555555555
S, B = 17, 0x71D67FFFEDA60000
T, C = 37, 0xFFF7EEE000000000
L = 43
F = 6364136223846793005
UPPER = (M64 << R) & M64  # the top w - r bits
LOWER = (1 << R) - 1


def seed_seq_generate(v, n):
    """std::seed_seq{v...}.generate of n 32-bit words."""
    s = len(v)
    out = [0x8B8B8B8B] * n
    t = 11 if n >= 623 else 7 if n >= 68 else 5 if n >= 39 else 3 if n >= 7 else (n - 1) // 2
    p = (n - t) // 2
    q = p + t
    m = max(s + 1, n)
    tf = lambda x: x ^ (x >> 27)
    for k in range(m):
        r1 = (1664525 * tf(out[k % n] ^ out[(k + p) % n] ^ out[(k - 1) % n])) & M32
        if k == 0:
            r2 = (r1 + s) & M32
        elif k <= s:
            r2 = (r1 + k % n + v[k - 1]) & M32
        else:
            r2 = (r1 + k % n) & M32
        out[(k + p) % n] = (out[(k + p) % n] + r1) & M32
        out[(k + q) % n] = (out[(k + q) % n] + r2) & M32
        out[k % n] = r2
    for k in range(m, m + n):
        r3 = (1566083941 * tf((out[k % n] + out[(k + p) % n] + out[(k - 1) % n]) & M32)) & M32
        r4 = (r3 - k % n) & M32
        out[(k + p) % n] ^= r3
        out[(k + q) % n] ^= r4
        out[k % n] = r4
    return out


class MT19937_64:
    def __init__(self, state):
        self.x = list(state)
        self.i = 0

    @classmethod
    def from_value(cls, value):
        x = [value & M64]
        for i in range(1, N):
            x.append((F * (x[-1] ^ (x[-1] >> (W - 2))) + i) & M64)
        return cls(x)

    @classmethod
    def from_seed_seq(cls, words):
        a = seed_seq_generate(words, 2 * N)
        x = [a[2 * i] | (a[2 * i + 1] << 32) for i in range(N)]
        if (x[0] & UPPER) == 0 and all(v == 0 for v in x[1:]):
            x[0] = 1 << (W - 1)
        return cls(x)

    def __call__(self):
        x, i = self.x, self.i
        y = (x[i] & UPPER) | (x[(i + 1) % N] & LOWER)
        x[i] = x[(i + MM) % N] ^ (y >> 1) ^ (A if y & 1 else 0)
        z = x[i]
        self.i = (i + 1) % N
        z ^= (z >> U) & D
        z ^= (z << S) & B
        z ^= (z << T) & C
        z ^= z >> L
        return z & M64


def stream(seed, b):
    return MT19937_64.from_seed_seq([seed & M32, seed >> 32, b & M32, b >> 32])


def below(engine, m):
    limit = (1 << 64) - (1 << 64) % m
    while True:
        r = engine()
        if r < limit:
            return r % m


def donors(rows, n, k, seed, b):
    g = stream(seed, b)
    order = list(range(n))
    for i in range(n - 1, 0, -1):
        j = below(g, i + 1)
        order[i], order[j] = order[j], order[i]
    used = [False] * n
    out = [None] * n
    for i in order:
        row = rows[i * k:(i + 1) * k]
        free = [j for j in row if not used[j]]
        d = free[below(g, len(free))] if free else row[below(g, k)]
        used[d] = True
        out[i] = d
    return out


def main():
    g = MT19937_64.from_value(5489)
    for _ in range(9999):
        g()
    print("default engine, 10000th output:", g())  # the standard's check value
    for seed, b in [(0, 0), (20240611, 3), (0xFFFFFFFFFFFFFFFF, 2147483647)]:
        g = stream(seed, b)
        print(f"seed {seed} b {b}: first outputs", [hex(g()) for _ in range(3)])
    g = stream(7, 1)
    m = (1 << 63) + 1  # rejects almost half of the outputs
    outs = [g() for _ in range(8)]
    print("seed 7 b 1: 8 outputs", [hex(o) for o in outs])
    g = stream(7, 1)
    print("seed 7 b 1: below(2^63+1) x4", [below(g, m) for _ in range(4)])
    g = stream(7, 1)
    print("seed 7 b 1: below(m) for m = 1, 2, 3, 10, 1000", [below(g, mm) for mm in (1, 2, 3, 10, 1000)])
    # a ring of 8 observations, neighbours the two next ones around the ring
    n, k = 8, 3
    rows = [j for i in range(n) for j in (i, (i + 1) % n, (i + 2) % n)]
    for seed, b in [(2024, 0), (2024, 1), (99, 0)]:
        print(f"ring n 8 k 3, seed {seed} b {b}: donors", donors(rows, n, k, seed, b))


if __name__ == "__main__":
    main()
