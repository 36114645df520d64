-- rel_restrict: restriction of a large relation.  A relation of N distinct
-- pairs (x mod D, 7x mod E) is built once as an array of pairs (a table keyed
-- by the pair's text keeps them distinct); each round restricts and
-- subtracts its domain by a set of K spread values, takes the domain and
-- range of the results (first occurrences in order, as the language's sets
-- keep them), and folds cardinalities, order-sensitive right-fold hashes of
-- the ranges and of the restricted pairs into a 32-bit checksum.
local N = 10000  -- scales
local D = 2500  -- scales
local E = 1009  -- scales
local K, R = 250, 20
local M = 0xFFFFFFFF

local function s32(x) return ((x + 0x80000000) & M) - 0x80000000 end
local function mix_right(t)
  local acc = 0
  for k = #t, 1, -1 do acc = (acc * 31 + t[k]) & M end
  return acc
end
local function distinct(t)
  local seen, out = {}, {}
  for _, v in ipairs(t) do
    if not seen[v] then seen[v] = true; out[#out + 1] = v end
  end
  return out
end

local rel, seen = {}, {}
for x = 1, N do
  local a, b = x % D, (x * 7) % E
  local key = a .. ":" .. b
  if not seen[key] then seen[key] = true; rel[#rel + 1] = { a, b } end
end
local total = #rel
for r = 0, R - 1 do
  local S = {}
  for k = 1, K do S[(k * 7 + r) % D] = true end
  local A, B = {}, {}
  for _, p in ipairs(rel) do
    if S[p[1]] then A[#A + 1] = p else B[#B + 1] = p end
  end
  local dom_b, ran_a, ran_b, pa = {}, {}, {}, {}
  for i, p in ipairs(B) do dom_b[i] = p[1]; ran_b[i] = p[2] end
  for i, p in ipairs(A) do ran_a[i] = p[2]; pa[i] = p[1] + 3 * p[2] end
  for _, v in ipairs({ #A, #B, #distinct(dom_b), mix_right(distinct(ran_a)),
                       mix_right(distinct(ran_b)), mix_right(pa) }) do
    total = (total * 7 + v) & M
  end
end
print(s32(total))
