-- 10^6 method calls on an object, each updating a field.
Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({count = 0}, Counter) end
function Counter:Add(n) self.count = self.count + n end
c = Counter.new()
for i = 0, 999999 do c:Add(1) end
total = c.count
