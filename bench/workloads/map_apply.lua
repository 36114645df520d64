-- map_apply: application of a large mapping in a loop.  A table of N keys
-- spread over a range of W (31x mod W to 3x) is built once (the first pair
-- per key kept); then Q keys of the same range are looked up with a default
-- for the missing ones, the values folded into a 32-bit hash.
local N = 3000  -- scales
local W = 4001  -- scales
local Q = 200000  -- scales
local M = 0xFFFFFFFF

local function s32(x) return ((x + 0x80000000) & M) - 0x80000000 end

local m = {}
for x = 1, N do
  local key = (x * 31) % W
  if m[key] == nil then m[key] = x * 3 end
end
local h = 0
for k = 0, Q - 1 do
  h = (h * 31 + (m[(k * 17) % W] or -1)) & M
end
print(s32(h))
