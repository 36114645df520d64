-- set_member: membership tests on a large set.  A set of N distinct values
-- from a range of W is built once (a table keyed by element); then Q values
-- of the same range are tested, the hits counted and the missed values
-- folded into a 32-bit hash.
local N = 10000  -- scales
local W = 20000  -- scales
local Q = 200000  -- scales
local M = 0xFFFFFFFF

local function s32(x) return ((x + 0x80000000) & M) - 0x80000000 end

local S, size = {}, 0
for x = 1, N do
  local v = (x * 7) % W
  if not S[v] then S[v] = true; size = size + 1 end
end
local hits, h = 0, 0
for k = 0, Q - 1 do
  local v = (k * 13) % W
  if S[v] then hits = hits + 1 else h = (h * 31 + v) & M end
end
print(s32(h * 7 + hits + size))
