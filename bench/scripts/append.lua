-- One text built by 100000 appends, never restarted.
text = ''
for i = 0, 99999 do text = text .. 'ab' end
length = #text
