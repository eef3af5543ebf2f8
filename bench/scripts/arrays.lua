-- Filling and summing an array of 10^6 elements.
a = {}
for i = 1, 1000000 do a[i] = i - 1 end
sum = 0
for i = 1, 1000000 do sum = sum + a[i] end
