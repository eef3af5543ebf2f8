-- Global and local variable access: 2 * 10^6 reads and writes of each.
g = 0
function Locals(n)
  local a = 0
  local b = 1
  local j = 0
  while j < n do a = a + b; b = a - b; j = j + 1 end
  return a
end
i = 0
while i < 2000000 do g = g + 1; i = i + 1 end
r = Locals(2000000)
