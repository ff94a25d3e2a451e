#!/usr/bin/python3
"""Writes the board's flags that iso-flags-svg lacks (the six the flag-strip
tool draws, as SVG) and the grey placeholder of the seven without a flag.
Run once: board-drawn-flags.py <out dir>"""
import sys
import math
H='<svg xmlns="http://www.w3.org/2000/svg" width="640" height="480" viewBox="0 0 640 480">'
def bands(cols):
    return H + ''.join('<rect y="%d" width="640" height="160" fill="%s"/>' % (i*160, c) for i, c in enumerate(cols)) + '</svg>\n'
def star(cx, cy, r):
    pts=[]
    for i in range(10):
        a=-math.pi/2+i*math.pi/5; rr=r*0.4 if i%2 else r
        pts.append('%.1f,%.1f' % (cx+rr*math.cos(a), cy+rr*math.sin(a)))
    return '<polygon fill="#fff" points="%s"/>' % ' '.join(pts)
u=480/9
aho=H+'<rect width="640" height="480" fill="#fff"/><rect x="240" width="160" height="480" fill="#d21034"/><rect y="160" width="640" height="160" fill="#012169"/>'+''.join(star(320+dx*u,240+dy*u,0.75*u) for dx,dy in ((-2.2,-0.6),(-1.1,0.8),(0,-0.6),(1.1,0.8),(2.2,-0.6)))+'</svg>\n'
d=480*0.62
zai=H+'<rect width="640" height="480" fill="#008f3c"/><circle cx="320" cy="240" r="%.1f" fill="#fcd116"/><rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="#8b4a2b"/><ellipse cx="320" cy="%.1f" rx="%.1f" ry="%.1f" fill="#e01e1e"/></svg>\n' % (d/2, 320-d*0.06, 240-d*0.05, d*0.12, d*0.4, 240-d*0.18, d*0.12, d*0.15)
eng=H+'<rect width="640" height="480" fill="#fff"/><rect x="272" width="96" height="480" fill="#ce1124"/><rect y="192" width="640" height="96" fill="#ce1124"/></svg>\n'
grey=H+'<rect x="4" y="4" width="632" height="472" fill="#d8d8d8" stroke="#909090" stroke-width="8"/></svg>\n'
files={'AHO':aho,'ENG':eng,'YUG':bands(['#003893','#fff','#de0000']),'SCG':bands(['#003893','#fff','#de0000']),
       'SRP':bands(['#c6363c','#0c4076','#fff']),'ZAI':zai}
for c in 'TNC NIR CAR ECA GIL HAW POC'.split(): files[c]=grey
for c,t in files.items(): open('%s/%s.svg' % (sys.argv[1], c), 'w').write(t)
