-- String building: 200000 appends and a comparison per step.
text = ''
count = 0
i = 0
while i < 200000 do
  text = text .. 'ab'
  if i % 1000 == 0 then text = ''; count = count + 1 end
  i = i + 1
end
