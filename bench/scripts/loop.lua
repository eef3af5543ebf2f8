-- An integer loop of 10^7 steps with a remainder in each.
sum = 0
for i = 0, 9999999 do sum = sum + i % 7 end
