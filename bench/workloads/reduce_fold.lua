-- reduce_fold: right folds over a long array.  An array of N values (V
-- distinct ones, repeated) is built once; each round folds it from the right
-- with a user function, an order-sensitive hash taking the element first and
-- the accumulator second and started from the round number, and sums it;
-- both go into a 32-bit checksum.
local N = 20000  -- scales
local V = 1009  -- scales
local R = 30
local M = 0xFFFFFFFF

local function s32(x) return ((x + 0x80000000) & M) - 0x80000000 end
local function mix(x, acc) return (acc * 31 + x) & M end
local function foldr(f, e, t)
  local acc = e
  for k = #t, 1, -1 do acc = f(t[k], acc) end
  return acc
end

local L = {}
for x = 1, N do L[x] = (x * 37) % V end
local total = 0
for r = 0, R - 1 do
  total = (total * 7 + foldr(mix, r, L)) & M
  total = (total * 7 + foldr(function(x, acc) return x + acc end, 0, L)) & M
end
print(s32(total))
