-- nested_comp: nested loops in place of comprehensions.  Each round builds,
-- over an outer range of N: the filtered pairs of two loops; the sums of
-- three loops whose tests see the outer variables; and, for each outer
-- value, the sum of an inner loop that uses it.  Lengths and right-fold
-- hashes of the results go into a 32-bit checksum.
local N = 150  -- scales
local K, J, R = 40, 12, 16
local M = 0xFFFFFFFF

local function s32(x) return ((x + 0x80000000) & M) - 0x80000000 end
local function mix_right(t)
  local acc = 0
  for k = #t, 1, -1 do acc = (acc * 31 + t[k]) & M end
  return acc
end

local total = 0
for r = 0, R - 1 do
  local P, T, F = {}, {}, {}
  for x = 1, N do
    for y = 1, K do
      if (x + y + r) % 3 == 0 then P[#P + 1] = x * K + y end
    end
  end
  for x = 1, N do
    for y = 1, J do
      for z = 1, J do
        if y < z then T[#T + 1] = x * r + y + z end
      end
    end
  end
  for x = 1, N do
    local s = 0
    for y = 1, J do s = s + x * (y + r) end
    F[x] = s
  end
  for _, v in ipairs({ #P, mix_right(P), #T, mix_right(T), mix_right(F) }) do
    total = (total * 7 + v) & M
  end
end
print(s32(total))
