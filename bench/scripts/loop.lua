-- An integer loop of 10^7 statements, written as the same test-and-step loop.
sum = 0
i = 0
while i < 10000000 do sum = sum + i; i = i + 1 end
